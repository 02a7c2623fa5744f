// The hub's duplicates: the back end's last check, its groups joined with the captures, and asking for a check.
import { useCallback, useMemo, useRef, useState, type MutableRefObject } from "react";
import { hasBackEnd, invoke } from "../bridge";
import { announceLive, duplicatesAnnouncement } from "../i18n";
import { joinDuplicateGroups, type DuplicateGroup } from "./models";
import type { Capture, DuplicatesState } from "./types";

export interface DuplicatesView {
  duplicates: DuplicatesState;
  duplicateGroups: readonly DuplicateGroup[];
}

export interface DuplicatesConcern {
  view: DuplicatesView;
  /** Reads the back end's state after it said the duplicates changed; a finished check is announced. */
  reloadDuplicates(): void;
  checkDuplicates(force: boolean): Promise<void>;
}

const EMPTY_DUPLICATES: DuplicatesState = {
  groups: [],
  isChecking: false,
  hasChecked: false,
  stats: { captures: 0, candidates: 0, hashed: 0, fromCache: 0, onlineOnly: 0, unreadable: 0, millis: 0 },
};

function ignore(): void {}

export function useDuplicatesState(
  alive: MutableRefObject<boolean>,
  captureById: ReadonlyMap<string, Capture>,
): DuplicatesConcern {
  const [duplicates, setDuplicates] = useState<DuplicatesState>(EMPTY_DUPLICATES);
  const checking = useRef<boolean | null>(null);

  const readState = useCallback(async () => {
    const state = await invoke("duplicates_state");
    if (!alive.current || !state) return;
    if (checking.current === true && !state.isChecking) announceLive(duplicatesAnnouncement(state.groups.length));
    checking.current = state.isChecking;
    setDuplicates(state);
  }, [alive]);

  const reloadDuplicates = useCallback(() => {
    readState().catch(ignore);
  }, [readState]);

  // The back end announces only the checks it starts; a result it already holds (this page was loaded after the
  // check, or reloaded) has to be asked for.
  const checkDuplicates = useCallback(
    async (force: boolean) => {
      if (!hasBackEnd()) return;
      try {
        await invoke("duplicates_check", { force });
        await readState();
      } catch {
        // The view keeps its last state.
      }
    },
    [readState],
  );

  const duplicateGroups = useMemo(
    () => joinDuplicateGroups(duplicates.groups, captureById),
    [duplicates.groups, captureById],
  );
  const view = useMemo(() => ({ duplicates, duplicateGroups }), [duplicates, duplicateGroups]);
  return { view, reloadDuplicates, checkDuplicates };
}
