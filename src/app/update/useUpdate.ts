// The update status on the page side: what the back end knows, whether to offer it now, and the reminder.
import { useCallback, useEffect, useState } from "react";
import { errorText, hasBackEnd, invoke, listen } from "../bridge";
import { readLocalValue, t, writeLocalValue } from "../i18n";

export interface UpdateStatus {
  /** Updates are set up in this build. */
  enabled: boolean;
  available: boolean;
  notes: string | null;
  /** The running version. */
  current: string;
  installing: boolean;
  /** The offered version. */
  version: string | null;
}

export interface UpdateHandle {
  info: UpdateStatus | null;
  isOffered: boolean;
  /** Asks the back end now; the error text, or null. */
  check: () => Promise<string | null>;
  /** The error text when the installation did not start the restart. */
  install: () => Promise<string | null>;
  remindLater: () => void;
}

export const REMIND_KEY = "updateRemindAfter";
const REMIND_AFTER_MS = 86_400_000;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function readUpdateStatus(value: unknown): UpdateStatus | null {
  if (!isRecord(value)) return null;
  const text = (item: unknown) => (typeof item === "string" && item !== "" ? item : null);
  return {
    enabled: value.enabled === true,
    available: value.available === true,
    notes: text(value.notes),
    current: typeof value.current === "string" ? value.current : "",
    installing: value.installing === true,
    version: text(value.version),
  };
}

/** The stored reminder time, or null when there is none worth keeping (not a finite number above 0). */
export function reminderTime(stored: string | null): number | null {
  if (stored === null) return null;
  const time = Number(stored);
  return Number.isFinite(time) && time > 0 ? time : null;
}

/** Whether an update the background check found should be offered now. */
export function shouldOffer(info: UpdateStatus | null, reminder: number | null, now: number): boolean {
  if (!info || !info.enabled || !info.available || info.installing) return false;
  return reminder === null || now >= reminder;
}

/** The one-line status the Settings page shows. */
export function updateStatusText(info: UpdateStatus | null): string {
  if (!info) return "";
  if (!info.enabled) return t("shell.update.notSetUp");
  if (info.installing) return t("shell.update.installing");
  if (info.available && info.version) return t("shell.update.available", { version: info.version });
  return t("shell.update.upToDate");
}

export function useUpdate(): UpdateHandle {
  const [info, setInfo] = useState<UpdateStatus | null>(null);
  const [isOffered, setOffered] = useState(false);

  useEffect(() => {
    if (!hasBackEnd()) return undefined;
    let mounted = true;
    // An announcement that arrives before the answer is newer than it.
    let heard = false;
    invoke("update_status")
      .then((answer) => {
        const status = readUpdateStatus(answer);
        if (mounted && !heard && status) setInfo(status);
      })
      .catch(() => {});
    const stop = listen("update-available", (payload) => {
      heard = true;
      const status = readUpdateStatus(payload);
      setInfo(status);
      setOffered(shouldOffer(status, reminderTime(readLocalValue(REMIND_KEY)), Date.now()));
    });
    return () => {
      mounted = false;
      stop();
    };
  }, []);

  const check = useCallback(async () => {
    try {
      const status = readUpdateStatus(await invoke("update_check"));
      setInfo(status);
      setOffered(status?.available ?? false);
      return null;
    } catch (error) {
      return errorText(error);
    }
  }, []);

  const install = useCallback(async () => {
    setInfo((shown) => (shown ? { ...shown, installing: true } : shown));
    try {
      await invoke("update_install");
      return null;
    } catch (error) {
      setInfo((shown) => (shown ? { ...shown, installing: false } : shown));
      return errorText(error);
    }
  }, []);

  const remindLater = useCallback(() => {
    writeLocalValue(REMIND_KEY, String(Date.now() + REMIND_AFTER_MS));
    setOffered(false);
  }, []);

  return { info, isOffered, check, install, remindLater };
}
