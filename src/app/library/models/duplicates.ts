// Duplicate groups joined with the current captures: a copy changed or removed since the check drops out at once.
import type { Capture, DuplicateGroupRecord } from "../types";

export interface DuplicateGroup {
  hash: string;
  fileSize: number;
  captures: Capture[];
  /** For a copy that is the same file on disk as an earlier copy of the set (a hard link): that copy. */
  sameFileAs: ReadonlyMap<string, Capture>;
}

/** The files a set's copies hold between them: names of one file count once. */
export function duplicateFiles(group: DuplicateGroup): number {
  return group.captures.length - group.sameFileAs.size;
}

export function joinDuplicateGroups(
  groups: readonly DuplicateGroupRecord[],
  captureById: ReadonlyMap<string, Capture>,
): DuplicateGroup[] {
  const joined: DuplicateGroup[] = [];
  for (const group of groups) {
    const captures: Capture[] = [];
    // Each file by the first name the check gave it; a copy left out leaves its other names with each other.
    const firstOfFile = new Map<string, Capture>();
    const sameFileAs = new Map<string, Capture>();
    for (const member of group.members) {
      const capture = captureById.get(member.id);
      if (capture && capture.fileSize === member.fileSize && capture.modifiedAt === member.modifiedAt) {
        captures.push(capture);
        const file = member.sameFileAs ?? member.id;
        const first = firstOfFile.get(file);
        if (first) sameFileAs.set(capture.id, first);
        else firstOfFile.set(file, capture);
      }
    }
    if (captures.length >= 2) joined.push({ hash: group.hash, fileSize: group.fileSize, captures, sameFileAs });
  }
  return joined;
}
