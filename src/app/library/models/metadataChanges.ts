// Which captures' records differ between two metadata maps of one hub, so lists and counts can follow a star or a
// tag by the captures it touched instead of a pass over the library.
import type { MetadataMap } from "../types";

// The maps one hub published, in order: each map's serial, and the ids each step changed. Only the latest steps are
// kept; older maps fall back to a whole rebuild.
interface ChangeLog {
  steps: (readonly string[])[];
  /** The serial of the map the first kept step led to. */
  firstSerial: number;
}

interface Stamp {
  log: ChangeLog;
  serial: number;
}

const KEPT_STEPS = 64;
const stamps = new WeakMap<MetadataMap, Stamp>();

export interface MetadataHistory {
  log: ChangeLog;
}

export function metadataHistory(): MetadataHistory {
  return { log: { steps: [], firstSerial: 1 } };
}

/** Starts a lineage at a map that is unrelated to the ones before it (the records loaded anew). */
export function recordMetadataStart(history: MetadataHistory, map: MetadataMap): void {
  history.log = { steps: [], firstSerial: 1 };
  stamps.set(map, { log: history.log, serial: 0 });
}

/** Notes that `next` was made from the latest map of the history by changing the records of `ids`. */
export function recordMetadataChange(
  history: MetadataHistory,
  previous: MetadataMap,
  next: MetadataMap,
  ids: readonly string[],
): void {
  const { log } = history;
  const last = stamps.get(previous);
  if (!last || last.log !== log || last.serial !== log.firstSerial + log.steps.length - 1) {
    recordMetadataStart(history, next);
    return;
  }
  log.steps.push(ids);
  if (log.steps.length > KEPT_STEPS) {
    log.steps.shift();
    log.firstSerial += 1;
  }
  stamps.set(next, { log, serial: last.serial + 1 });
}

/**
 * The ids whose records may differ from `from` to `to`: empty for the same map, null when the two are not known to
 * be related (then every record may differ). Records changed in place (notes) are not listed: they never change
 * what a list shows.
 */
export function changedRecordIds(from: MetadataMap, to: MetadataMap): ReadonlySet<string> | null {
  if (from === to) return new Set();
  const start = stamps.get(from);
  const end = stamps.get(to);
  if (!start || !end || start.log !== end.log || start.serial > end.serial) return null;
  const { log } = end;
  if (start.serial < log.firstSerial - 1) return null;
  const ids = new Set<string>();
  for (let serial = start.serial + 1; serial <= end.serial; serial++) {
    for (const id of log.steps[serial - log.firstSerial]) ids.add(id);
  }
  return ids;
}
