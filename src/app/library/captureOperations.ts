// The hub's operations on capture files: opening, revealing, dragging out, renaming, moving and recycling them, and
// asking for a scan.
import { hasBackEnd, invoke } from "../bridge";
import { announceLive, isNativeSentence, nativeText, recycledAnnouncement, t, tn } from "../i18n";
import { errorText, type MessageSlots } from "./messageSlots";
import { recycleFailureText } from "./models";
import type { Capture, CaptureMetadata, Via } from "./types";

const ACTION_NEEDED = "Action needed";
const CAPTURE_NOT_FOUND = "Capture not found";
const CANNOT_OPEN = "Can’t open the capture";
const CANNOT_SHOW = "Can’t show the capture";

/** The notice's title: the capture is gone, unless the system only lacked an application for it. */
function handOverTitle(failure: string, noApplication: string, title: string): string {
  return isNativeSentence(noApplication, failure) ? title : CAPTURE_NOT_FOUND;
}

export interface CaptureActions {
  openCapture(id: string): Promise<void>;
  revealCapture(id: string): Promise<void>;
  dragOut(ids: readonly string[]): Promise<void>;
  rescan(): void;
  /** Null when renamed, else the translated failure for the dialog. */
  renameCapture(id: string, name: string, via?: Via): Promise<string | null>;
  moveCaptures(ids: readonly string[], project: string | null, via?: Via): Promise<boolean>;
  recycleCaptures(ids: readonly string[], keep?: string, via?: Via): Promise<boolean>;
}

export interface CaptureOperationsDeps {
  slots: MessageSlots;
  captureOf(id: string): Capture | undefined;
  updateMetadata(id: string, updater: (record: CaptureMetadata) => CaptureMetadata, via: Via | null): void;
  removeRecycled(ids: readonly string[]): void;
  /** Reads the records and collections again after captures may have changed ids. */
  reloadRecords(): Promise<void>;
}

function ignore(): void {}

export function captureOperations(deps: CaptureOperationsDeps): CaptureActions {
  const { slots, captureOf, updateMetadata, removeRecycled, reloadRecords } = deps;
  return {
    async openCapture(id) {
      if (!hasBackEnd()) return;
      try {
        await invoke("capture_open", { id });
        updateMetadata(id, (record) => ({ ...record, lastViewedAt: Date.now() }), null);
      } catch (error) {
        const failure = errorText(error);
        slots.showNotice(handOverTitle(failure, "nothingOpened", CANNOT_OPEN), failure);
      }
    },
    async revealCapture(id) {
      if (!hasBackEnd()) return;
      try {
        await invoke("capture_reveal", { id });
      } catch (error) {
        const failure = errorText(error);
        slots.showNotice(handOverTitle(failure, "nothingShowed", CANNOT_SHOW), failure);
      }
    },
    async dragOut(ids) {
      if (ids.length === 0 || !hasBackEnd()) return;
      try {
        const reply = await invoke("captures_drag_out", { ids });
        if (reply?.problem) slots.showNotice(reply.needsAction ? ACTION_NEEDED : CAPTURE_NOT_FOUND, reply.problem);
      } catch (error) {
        slots.showError(error);
      }
    },
    rescan() {
      if (hasBackEnd()) invoke("library_rescan").catch(ignore);
    },
    async renameCapture(id, name, via = "menu") {
      if (!hasBackEnd()) return t("content.library.renameNeedsApp");
      try {
        await invoke("capture_rename", { id, name, via });
        reloadRecords().catch(ignore);
        return null;
      } catch (error) {
        return nativeText(errorText(error));
      }
    },
    async moveCaptures(ids, project, via = "menu") {
      if (ids.length === 0 || !hasBackEnd()) return false;
      try {
        const reply = await invoke("captures_move", { ids, project, via });
        if ((reply?.moved ?? 0) > 0) reloadRecords().catch(ignore);
        const failures = reply?.failures ?? [];
        if (failures.length === 0) return true;
        slots.showMessage(
          tn("content.library.movePartial", reply?.moved ?? 0, {
            failures: failures.map((failure) => nativeText(failure)).join("; "),
          }),
        );
        return false;
      } catch (error) {
        slots.showError(error);
        return false;
      }
    },
    async recycleCaptures(ids, keep, via = "menu") {
      if (ids.length === 0 || !hasBackEnd()) return false;
      const asked = ids.map(captureOf).filter((capture): capture is Capture => !!capture);
      try {
        const reply = await invoke("captures_recycle", { ids, keep: keep ?? null, via });
        const recycled = reply?.recycled ?? [];
        const failures = reply?.failures ?? [];
        removeRecycled(recycled);
        if (failures.length > 0) {
          slots.showMessage(recycleFailureText(asked, recycled.length, failures));
          return false;
        }
        if (recycled.length > 0) announceLive(recycledAnnouncement(recycled.length));
        return true;
      } catch (error) {
        slots.showError(error);
        return false;
      }
    },
  };
}
