// Which library dialog is open and for what: the targets as ids, resolved by the dialog that shows them. Kept apart
// from the library's data so that opening a dialog re-renders only the dialog hosts, never the lists.
import { createContext, useContext, useState, type ReactNode } from "react";
import type { Via } from "../library/types";

export type ProjectEditor = { mode: "create"; moveCaptureId?: string } | { mode: "edit"; projectId: string };
export type CollectionEditor = { mode: "create"; captureIds: readonly string[] } | { mode: "edit"; id: string };

export interface RecycleRequest {
  ids: readonly string[];
  keep?: string;
  via: Via;
}

export interface DialogTargets {
  rename: { id: string; via: Via } | null;
  tagTargets: readonly string[] | null;
  recycle: RecycleRequest;
  projectEditor: ProjectEditor | null;
  deleteProjectId: string | null;
  collectionEditor: CollectionEditor | null;
  deleteCollectionId: string | null;
}

/** Opening and closing the dialogs; the object never changes identity. */
export interface DialogActions {
  beginRename(id: string, via?: Via): void;
  endRename(): void;
  beginAddTag(ids: readonly string[]): void;
  endAddTag(): void;
  beginRecycle(ids: readonly string[], keep?: string, via?: Via): void;
  endRecycle(): void;
  beginNewProject(moveCaptureId?: string): void;
  beginEditProject(projectId: string): void;
  endProjectEditor(): void;
  beginDeleteProject(id: string): void;
  endDeleteProject(): void;
  beginNewCollection(captureIds?: readonly string[]): void;
  beginEditCollection(id: string): void;
  endCollectionEditor(): void;
  beginDeleteCollection(id: string): void;
  endDeleteCollection(): void;
}

const NO_RECYCLE: RecycleRequest = { ids: [], via: "menu" };

const CLOSED: DialogTargets = {
  rename: null,
  tagTargets: null,
  recycle: NO_RECYCLE,
  projectEditor: null,
  deleteProjectId: null,
  collectionEditor: null,
  deleteCollectionId: null,
};

const TargetsContext = createContext<DialogTargets | null>(null);
const ActionsContext = createContext<DialogActions | null>(null);

function actionsOver(set: (patch: Partial<DialogTargets>) => void): DialogActions {
  return {
    beginRename: (id, via = "menu") => set({ rename: { id, via } }),
    endRename: () => set({ rename: null }),
    beginAddTag: (ids) => set({ tagTargets: ids }),
    endAddTag: () => set({ tagTargets: null }),
    beginRecycle: (ids, keep, via = "menu") => set({ recycle: { ids, keep, via } }),
    endRecycle: () => set({ recycle: NO_RECYCLE }),
    beginNewProject: (moveCaptureId) => set({ projectEditor: { mode: "create", moveCaptureId } }),
    beginEditProject: (projectId) => set({ projectEditor: { mode: "edit", projectId } }),
    endProjectEditor: () => set({ projectEditor: null }),
    beginDeleteProject: (id) => set({ deleteProjectId: id }),
    endDeleteProject: () => set({ deleteProjectId: null }),
    beginNewCollection: (captureIds = []) => set({ collectionEditor: { mode: "create", captureIds } }),
    beginEditCollection: (id) => set({ collectionEditor: { mode: "edit", id } }),
    endCollectionEditor: () => set({ collectionEditor: null }),
    beginDeleteCollection: (id) => set({ deleteCollectionId: id }),
    endDeleteCollection: () => set({ deleteCollectionId: null }),
  };
}

export function DialogProvider({ children }: { children: ReactNode }) {
  const [targets, setTargets] = useState<DialogTargets>(CLOSED);
  const [actions] = useState(() => actionsOver((patch) => setTargets((current) => ({ ...current, ...patch }))));
  return (
    <ActionsContext.Provider value={actions}>
      <TargetsContext.Provider value={targets}>{children}</TargetsContext.Provider>
    </ActionsContext.Provider>
  );
}

export function useDialogTargets(): DialogTargets {
  const value = useContext(TargetsContext);
  if (!value) throw new Error("useDialogTargets must be used inside DialogProvider");
  return value;
}

export function useDialogActions(): DialogActions {
  const value = useContext(ActionsContext);
  if (!value) throw new Error("useDialogActions must be used inside DialogProvider");
  return value;
}
