// The hub's index: the library snapshot the back end gives (captures, project records, sizes), refreshed one at a
// time however often the library changes.
import { useCallback, useRef, useState, type MutableRefObject } from "react";
import { invoke } from "../bridge";
import { announceLive, tn } from "../i18n";
import {
  indexFromSnapshot,
  indexWithout,
  initialIndex,
  projectsWithout,
  sortProjects,
  type IndexState,
} from "./snapshot";
import type { Capture, ProjectRecord } from "./types";

export interface IndexConcern {
  index: IndexState;
  projectRecords: readonly ProjectRecord[];
  /** The state of this moment, for operations that run between renders. */
  indexRef: MutableRefObject<IndexState>;
  projectsRef: MutableRefObject<readonly ProjectRecord[]>;
  patchIndex(patch: Partial<IndexState>): void;
  refreshSnapshot(): Promise<void>;
  /** Recycled captures leave the index and their projects at once, before the next scan says so. */
  removeCaptures(removed: ReadonlySet<string>, recycled: readonly Capture[]): void;
}

export function useIndexState(alive: MutableRefObject<boolean>): IndexConcern {
  const [index, setIndexState] = useState<IndexState>(initialIndex);
  const [projectRecords, setProjectRecords] = useState<readonly ProjectRecord[]>([]);
  const indexRef = useRef(index);
  const projectsRef = useRef(projectRecords);
  const refreshState = useRef({ running: false, again: false, announced: false });

  const setIndex = useCallback((next: IndexState) => {
    indexRef.current = next;
    setIndexState(next);
  }, []);
  const setProjects = useCallback((next: readonly ProjectRecord[]) => {
    projectsRef.current = next;
    setProjectRecords(next);
  }, []);
  const patchIndex = useCallback(
    (patch: Partial<IndexState>) => setIndex({ ...indexRef.current, ...patch }),
    [setIndex],
  );

  const refreshSnapshot = useCallback(async () => {
    const state = refreshState.current;
    if (state.running) {
      state.again = true;
      return;
    }
    state.running = true;
    try {
      do {
        state.again = false;
        try {
          const reply = await invoke("library_snapshot");
          if (!alive.current) return;
          const next = reply ? indexFromSnapshot(indexRef.current, reply) : null;
          if (next && reply.result) {
            if (!state.announced) {
              state.announced = true;
              announceLive(tn("content.library.indexed", next.captures.length));
            }
            setIndex(next);
            setProjects(sortProjects(reply.result.projects ?? []));
          }
        } catch {
          // A refresh that fails leaves the last snapshot; the next change asks again.
        }
      } while (state.again && alive.current);
    } finally {
      state.running = false;
    }
  }, [alive, setIndex, setProjects]);

  const removeCaptures = useCallback(
    (removed: ReadonlySet<string>, recycled: readonly Capture[]) => {
      setIndex(indexWithout(indexRef.current, removed));
      setProjects(projectsWithout(projectsRef.current, recycled));
    },
    [setIndex, setProjects],
  );

  return { index, projectRecords, indexRef, projectsRef, patchIndex, refreshSnapshot, removeCaptures };
}
