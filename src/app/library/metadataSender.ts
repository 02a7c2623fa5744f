// Sends metadata records to the back end with at most one write in flight per capture. Typing a note asks for a
// write on every keystroke and commands run concurrently, so an older record could otherwise land last and undo
// newer text; instead, edits made while a write is in flight wait, and the latest record goes out once it settles.
import type { CaptureMetadata, Via } from "./types";

export interface MetadataSender {
  /** Asks for the capture's latest record to be written. */
  submit(id: string, via: Via | null): void;
  /** Writes the latest record again after the write in flight, for captures another command has just changed. */
  resendIfBusy(ids: readonly string[]): void;
}

interface Slot {
  pending: boolean;
  via: Via | null;
}

export function createMetadataSender(
  send: (id: string, record: CaptureMetadata, via: Via | null) => Promise<unknown>,
  latest: (id: string) => CaptureMetadata,
  onFailure: (error: unknown) => void,
): MetadataSender {
  const busy = new Map<string, Slot>();

  const start = (id: string, via: Via | null) => {
    busy.set(id, { pending: false, via: null });
    send(id, latest(id), via).then(
      () => settle(id, null),
      (error: unknown) => settle(id, error ?? new Error("")),
    );
  };

  const settle = (id: string, error: unknown) => {
    const slot = busy.get(id);
    busy.delete(id);
    if (error !== null) {
      // The caller reloads the stored records, which drops the edits that were waiting.
      onFailure(error);
      return;
    }
    if (slot?.pending) start(id, slot.via);
  };

  return {
    submit(id, via) {
      const slot = busy.get(id);
      if (!slot) {
        start(id, via);
        return;
      }
      slot.pending = true;
      slot.via = via ?? slot.via;
    },
    resendIfBusy(ids) {
      for (const id of ids) {
        const slot = busy.get(id);
        if (slot) slot.pending = true;
      }
    },
  };
}
