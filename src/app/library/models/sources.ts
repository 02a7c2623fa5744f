// Where captures came from: host names, source addresses, titles and the source groups.
import { t } from "../../i18n";
import type { Appearance, Capture, CaptureMetadata, MetadataMap } from "../types";
import { captureTotals } from "./collections";
import { metadataOf } from "./metadata";
import { changedRecordIds } from "./metadataChanges";
import { compareCodeUnits, foldForSearch, nameCollator, searchForm } from "./text";

function parseAddress(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

/** The lower-case host of an address or bare host, without trailing dots or a leading "www."; null when none. */
export function hostOf(text: string | null | undefined): string | null {
  const trimmed = (text ?? "").trim();
  if (!trimmed) return null;
  const url = parseAddress(trimmed.includes("://") ? trimmed : `https://${trimmed}`);
  if (!url) return null;
  let host = url.hostname.toLowerCase().replace(/\.+$/, "");
  if (host.startsWith("www.") && host.length > 4) host = host.slice(4);
  return host || null;
}

function present(text: string | null | undefined): string | null {
  return text ? text : null;
}

export function isScreenshotsCapture(capture: Capture): boolean {
  return capture.source === "screenshots";
}

/** The address the capture itself records: the embedded page address, else where it was downloaded from. */
export function sourceAddressOf(capture: Capture): string | null {
  return present(capture.embedded?.pageUrl) ?? present(capture.downloadedFrom);
}

/** The address the inspector shows and opens: the one the user typed, else the recorded one. */
export function effectiveSourceAddress(capture: Capture, metadata: CaptureMetadata): string | null {
  return present(metadata.sourceURL.trim()) ?? sourceAddressOf(capture);
}

export function isOpenableAddress(text: string | null | undefined): boolean {
  const url = parseAddress((text ?? "").trim());
  return !!url && (url.protocol === "http:" || url.protocol === "https:") && url.hostname !== "";
}

export function sourceHostOf(capture: Capture, metadata: CaptureMetadata): string | null {
  return hostOf(metadata.sourceURL) ?? present(capture.embedded?.hostname) ?? hostOf(sourceAddressOf(capture));
}

/** The source as the inspector and the duplicate copies name it. */
export function sourceTitleOf(capture: Capture, metadata: CaptureMetadata): string {
  if (isScreenshotsCapture(capture)) return t("inspector.sourceTitle.screenshots");
  return sourceHostOf(capture, metadata) ?? t("inspector.sourceTitle.unknown");
}

/** The small origin line of a capture card. */
export function originLabelOf(capture: Capture, metadata: CaptureMetadata): string {
  return (
    hostOf(metadata.sourceURL) ??
    hostOf(capture.embedded?.hostname) ??
    hostOf(capture.downloadedFrom) ??
    (isScreenshotsCapture(capture) ? t("inspector.sourceTitle.screenshots") : null) ??
    present(capture.projectName) ??
    t("inspector.sourceTitle.glimbraFolder")
  );
}

export type SourceKind = "screenshots" | "unknown" | "website";

export function sourceKeyOf(capture: Capture, metadata: CaptureMetadata): string {
  if (isScreenshotsCapture(capture)) return "screenshots";
  const host = hostOf(metadata.sourceURL) ?? hostOf(capture.embedded?.hostname) ?? hostOf(sourceAddressOf(capture));
  return host ? `host:${host}` : "unknown";
}

export interface SourceGroup {
  key: string;
  title: string;
  subtitle: string;
  kind: SourceKind;
  appearance: Appearance;
  captures: Capture[];
  captureCount: number;
  totalBytes: number;
  lastUpdated: number | null;
  previews: Capture[];
}

const RANK: Record<SourceKind, number> = { website: 0, screenshots: 1, unknown: 2 };

function describeSource(key: string): Pick<SourceGroup, "title" | "subtitle" | "kind" | "appearance"> {
  if (key === "screenshots") {
    return {
      kind: "screenshots",
      title: t("containers.sources.screenshots"),
      subtitle: t("containers.sources.screenshotsSubtitle"),
      appearance: { icon: "folder", color: "teal" },
    };
  }
  if (key === "unknown") {
    return {
      kind: "unknown",
      title: t("containers.sources.unknown"),
      subtitle: t("containers.sources.unknownSubtitle"),
      appearance: { icon: "folder", color: "grey" },
    };
  }
  const host = key.slice("host:".length);
  return {
    kind: "website",
    title: host,
    subtitle: t("containers.sources.websiteSubtitle", { host }),
    appearance: { icon: "folder", color: "grey" },
  };
}

function newestFirst(a: Capture, b: Capture): number {
  return b.capturedAt - a.capturedAt || compareCodeUnits(a.id, b.id);
}

function groupsOf(captures: readonly Capture[], keys: readonly string[]): SourceGroup[] {
  const byKey = new Map<string, Capture[]>();
  captures.forEach((capture, index) => {
    const key = keys[index];
    const members = byKey.get(key);
    if (members) members.push(capture);
    else byKey.set(key, [capture]);
  });
  const groups: SourceGroup[] = [];
  for (const [key, members] of byKey) {
    members.sort(newestFirst);
    const { totalBytes, lastUpdated } = captureTotals(members);
    groups.push({
      key,
      ...describeSource(key),
      captures: members,
      captureCount: members.length,
      totalBytes,
      lastUpdated,
      previews: members.slice(0, 3),
    });
  }
  return groups.sort(
    (a, b) => RANK[a.kind] - RANK[b.kind] || b.captureCount - a.captureCount || nameCollator.compare(a.title, b.title),
  );
}

function sourceKeysOf(captures: readonly Capture[], metadata: MetadataMap): string[] {
  return captures.map((capture) => sourceKeyOf(capture, metadataOf(metadata, capture.id)));
}

/** Captures grouped by where they came from: websites first, then Screenshots, then the unknown. */
export function sourceGroups(captures: readonly Capture[], metadata: MetadataMap): SourceGroup[] {
  return groupsOf(captures, sourceKeysOf(captures, metadata));
}

export function matchesSourceSearch(group: { title: string }, query: string): boolean {
  const needle = searchForm(query);
  return needle === "" || foldForSearch(group.title).includes(needle);
}

// The last groups made of each list of captures, with the metadata and the source key of each capture they were
// made with, and where each capture stands in the list.
interface KeptGroups {
  metadata: MetadataMap;
  keys: readonly string[];
  groups: SourceGroup[];
  positions: Map<string, number> | null;
}

const lastGroups = new WeakMap<readonly Capture[], KeptGroups>();

/** The source keys after the records of `changed` changed; null when not one of them moved to another source. */
function changedKeys(
  captures: readonly Capture[],
  kept: KeptGroups,
  metadata: MetadataMap,
  changed: ReadonlySet<string>,
): string[] | null {
  if (kept.positions === null) kept.positions = new Map(captures.map((capture, index) => [capture.id, index]));
  let keys: string[] | null = null;
  for (const id of changed) {
    const index = kept.positions.get(id);
    if (index === undefined) continue;
    const key = sourceKeyOf(captures[index], metadataOf(metadata, id));
    if (key === kept.keys[index]) continue;
    keys ??= [...kept.keys];
    keys[index] = key;
  }
  return keys;
}

/**
 * The source groups, the same ones as last time while every capture keeps its source (a star or a tag never moves a
 * capture to another source). A change to a few records looks at those captures alone; a capture that moved to
 * another source regroups the list without working out every capture's source again.
 */
export function keptSourceGroups(captures: readonly Capture[], metadata: MetadataMap): SourceGroup[] {
  const kept = lastGroups.get(captures);
  if (kept && kept.metadata === metadata) return kept.groups;
  const changed = kept ? changedRecordIds(kept.metadata, metadata) : null;
  if (kept && changed) {
    const keys = changedKeys(captures, kept, metadata, changed);
    if (keys === null) {
      lastGroups.set(captures, { ...kept, metadata });
      return kept.groups;
    }
    const groups = groupsOf(captures, keys);
    lastGroups.set(captures, { metadata, keys, groups, positions: kept.positions });
    return groups;
  }
  const keys = sourceKeysOf(captures, metadata);
  if (kept && kept.keys.every((key, index) => key === keys[index])) {
    lastGroups.set(captures, { ...kept, metadata });
    return kept.groups;
  }
  const groups = groupsOf(captures, keys);
  lastGroups.set(captures, { metadata, keys, groups, positions: null });
  return groups;
}
