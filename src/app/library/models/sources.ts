// Where captures came from: host names, source addresses, titles and the source groups.
import { t } from "../../i18n";
import type { Appearance, Capture, CaptureMetadata, MetadataMap } from "../types";
import { captureTotals } from "./collections";
import { metadataOf } from "./metadata";
import { compareCodeUnits, nameCollator, searchForm } from "./text";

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

/** Captures grouped by where they came from: websites first, then Screenshots, then the unknown. */
export function sourceGroups(captures: readonly Capture[], metadata: MetadataMap): SourceGroup[] {
  const byKey = new Map<string, Capture[]>();
  for (const capture of captures) {
    const key = sourceKeyOf(capture, metadataOf(metadata, capture.id));
    const members = byKey.get(key);
    if (members) members.push(capture);
    else byKey.set(key, [capture]);
  }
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

export function matchesSourceSearch(group: { title: string }, query: string): boolean {
  const needle = searchForm(query);
  return needle === "" || group.title.toLocaleLowerCase().includes(needle);
}

// The last groups made of each list of captures, with the source key of each capture they were made with.
const lastGroups = new WeakMap<readonly Capture[], { keys: readonly string[]; groups: SourceGroup[] }>();

/**
 * The source groups, the same ones as last time while every capture keeps its source (a star or a tag never moves a
 * capture to another source), so a change to one capture costs a pass over the keys rather than regrouping and
 * sorting the library.
 */
export function keptSourceGroups(captures: readonly Capture[], metadata: MetadataMap): SourceGroup[] {
  const keys = captures.map((capture) => sourceKeyOf(capture, metadataOf(metadata, capture.id)));
  const last = lastGroups.get(captures);
  if (last && last.keys.every((key, index) => key === keys[index])) return last.groups;
  const groups = sourceGroups(captures, metadata);
  lastGroups.set(captures, { keys, groups });
  return groups;
}
