// The texts of sending captures to the Trash: menu entry, confirmation and failure.
import { formatNumber, nativeText, t, tn } from "../../i18n";
import type { Capture } from "../types";

export function recycleMenuLabel(count: number): string {
  return count > 1 ? tn("content.recycle.actionMany", count) : t("content.recycle.action");
}

export function recycleConfirmTitle(captures: readonly Capture[]): string {
  return captures.length === 1
    ? t("content.recycle.confirmTitle", { name: captures[0].filename })
    : tn("content.recycle.confirmTitleMany", captures.length);
}

export function recycleConfirmMessage(count: number): string {
  return tn("content.recycle.confirmMessage", count);
}

/** Drops the leading “name”: of a per-file failure, leaving its reason. */
function reasonOf(failure: string, name: string): string {
  const own = `\u201c${name}\u201d: `;
  if (failure.startsWith(own)) return failure.slice(own.length);
  return failure.replace(/^\u201c[^\u201d]*\u201d: /, "");
}

/** The failure text of a recycle, from the captures as they were asked for. */
export function recycleFailureText(
  captures: readonly Capture[],
  recycledCount: number,
  failures: readonly string[],
): string {
  if (captures.length === 1 && recycledCount === 0) {
    const reason =
      failures.length === 0
        ? t("content.recycle.failedReason")
        : nativeText(reasonOf(failures[0], captures[0].filename));
    return t("content.recycle.failedOne", { name: captures[0].filename, reason });
  }
  const reasons = failures.map((failure) => nativeText(failure)).join("; ");
  if (recycledCount === 0) return t("content.recycle.failedAll", { reasons });
  const failed = captures.length - recycledCount;
  return tn("content.recycle.failedSome", recycledCount, { failed: formatNumber(failed), reasons });
}
