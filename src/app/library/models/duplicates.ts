// Duplicate groups joined with the current captures: a copy changed or removed since the check drops out at once.
import type { Capture, DuplicateGroupRecord } from "../types";

export interface DuplicateGroup {
  hash: string;
  fileSize: number;
  captures: Capture[];
}

export function joinDuplicateGroups(
  groups: readonly DuplicateGroupRecord[],
  captureById: ReadonlyMap<string, Capture>,
): DuplicateGroup[] {
  const joined: DuplicateGroup[] = [];
  for (const group of groups) {
    const captures: Capture[] = [];
    for (const member of group.members) {
      const capture = captureById.get(member.id);
      if (capture && capture.fileSize === member.fileSize && capture.modifiedAt === member.modifiedAt) {
        captures.push(capture);
      }
    }
    if (captures.length >= 2) joined.push({ hash: group.hash, fileSize: group.fileSize, captures });
  }
  return joined;
}
