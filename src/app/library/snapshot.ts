// The library state the hub keeps, and how a snapshot or a recycle changes it.
import { nameCollator } from "./models";
import type { Capture, Collection, ProjectRecord, SnapshotReply } from "./types";

export interface IndexState {
  hasScanned: boolean;
  isScanning: boolean;
  captures: readonly Capture[];
  folderBytes: number | null;
  freeBytes: number | null;
  revision: number;
  rootPath: string;
  rootFriendlyPath: string;
  /** The back end's English text when the library could not be opened; the screens show it instead of waiting. */
  failure: string | null;
}

export const initialIndex: IndexState = {
  hasScanned: false,
  isScanning: false,
  captures: [],
  folderBytes: null,
  freeBytes: null,
  revision: 0,
  rootPath: "",
  rootFriendlyPath: "",
  failure: null,
};

/** Newest first; captures taken at the same moment by file name, numbers compared by value. */
export function sortLibraryCaptures(captures: readonly Capture[]): Capture[] {
  return [...captures].sort((a, b) => b.capturedAt - a.capturedAt || nameCollator.compare(a.filename, b.filename));
}

export function sortProjects(projects: readonly ProjectRecord[]): ProjectRecord[] {
  return [...projects].sort((a, b) => nameCollator.compare(a.name, b.name));
}

/** The index a snapshot gives, or null when no scan has finished yet; whether a scan runs is not its business. */
export function indexFromSnapshot(previous: IndexState, reply: SnapshotReply): IndexState | null {
  if (!reply.result) return null;
  return {
    hasScanned: true,
    isScanning: previous.isScanning,
    captures: sortLibraryCaptures(reply.result.captures ?? []),
    folderBytes: reply.result.folderBytes ?? null,
    freeBytes: reply.freeBytes ?? null,
    revision: reply.revision,
    rootPath: reply.rootPath,
    rootFriendlyPath: reply.rootFriendlyPath,
    failure: null,
  };
}

/** The index without the recycled captures, its folder size lowered by theirs (never below 0). */
export function indexWithout(index: IndexState, removed: ReadonlySet<string>): IndexState {
  let bytes = 0;
  const captures = index.captures.filter((capture) => {
    if (!removed.has(capture.id)) return true;
    bytes += capture.fileSize;
    return false;
  });
  if (captures.length === index.captures.length) return index;
  const folderBytes = index.folderBytes === null ? null : Math.max(0, index.folderBytes - bytes);
  return { ...index, captures, folderBytes };
}

/** Projects with their capture counts lowered by the recycled captures that were theirs. */
export function projectsWithout(
  projects: readonly ProjectRecord[],
  recycled: readonly Capture[],
): readonly ProjectRecord[] {
  const perProject = new Map<string, number>();
  for (const capture of recycled) {
    if (capture.projectName !== null)
      perProject.set(capture.projectName, (perProject.get(capture.projectName) ?? 0) + 1);
  }
  if (perProject.size === 0) return projects;
  return projects.map((project) => {
    const gone = perProject.get(project.name);
    if (!gone || project.captureCount === undefined) return project;
    return { ...project, captureCount: Math.max(0, project.captureCount - gone) };
  });
}

export function collectionsWithout(
  collections: readonly Collection[],
  removed: ReadonlySet<string>,
): readonly Collection[] {
  let changed = false;
  const next = collections.map((collection) => {
    const members = collection.members.filter((member) => !removed.has(member.captureId));
    if (members.length === collection.members.length) return collection;
    changed = true;
    return { ...collection, members };
  });
  return changed ? next : collections;
}
