// How a capture is described: kind, format, display name, viewport, part, selected area, pixel size and folder.
import { formatNumber, t } from "../../i18n";
import type { Capture, CaptureFormat, CaptureKind, CaptureMetadata } from "../types";

export const CAPTURE_KINDS: readonly CaptureKind[] = ["desktop", "mobile", "selectedArea"];

export function captureKindOf(capture: Capture, metadata: CaptureMetadata): CaptureKind | null {
  return metadata.kind ?? capture.inferredKind ?? null;
}

export function kindLabel(kind: CaptureKind): string {
  return t(`inspector.kind.${kind}`);
}

/** The automatic choice of the kind menu, naming what the file suggests. */
export function automaticKindLabel(capture: Capture): string {
  const inferred = capture.inferredKind;
  return t("inspector.kind.auto", { kind: inferred ? kindLabel(inferred) : t("inspector.kind.unknown") });
}

const FORMAT_LABELS: Record<CaptureFormat, string> = { png: "PNG", jpeg: "JPG", pdf: "PDF" };

/** The format as cards, rows and details show it (filters and rules say "JPEG"). */
export function formatLabel(format: CaptureFormat): string {
  return FORMAT_LABELS[format];
}

/** The file name without its extension; a name whose only dot leads it stays whole. */
export function baseName(filename: string): string {
  const dot = filename.lastIndexOf(".");
  return dot > 0 ? filename.slice(0, dot) : filename;
}

export interface ViewportPreset {
  key: "phone" | "tablet" | "desktop1440" | "desktop1920";
  storedLabel: string;
  width: number;
  height: number;
  labelKey: string;
}

export const viewportPresets: readonly ViewportPreset[] = [
  { key: "phone", storedLabel: "Phone", width: 390, height: 844, labelKey: "inspector.viewportPreset.phone" },
  { key: "tablet", storedLabel: "Tablet", width: 820, height: 1180, labelKey: "inspector.viewportPreset.tablet" },
  {
    key: "desktop1440",
    storedLabel: "Desktop",
    width: 1440,
    height: 900,
    labelKey: "inspector.viewportPreset.desktop",
  },
  {
    key: "desktop1920",
    storedLabel: "Desktop",
    width: 1920,
    height: 1080,
    labelKey: "inspector.viewportPreset.desktop",
  },
];

/** "Label · width × height". */
export function viewportText(label: string, width: number | string, height: number | string): string {
  return `${label} \u00b7 ${width} \u00d7 ${height}`;
}

/** The English form a preset is stored in. */
export function storedViewportText(preset: ViewportPreset): string {
  return viewportText(preset.storedLabel, preset.width, preset.height);
}

/** The stored viewport for display: a preset's English form is shown in the current language. */
export function shownStoredViewport(stored: string): string {
  const preset = viewportPresets.find((candidate) => storedViewportText(candidate) === stored);
  return preset ? viewportText(t(preset.labelKey), preset.width, preset.height) : stored;
}

/** The viewport the extension recorded, with its own width and height; null when it recorded none. */
export function shownEmbeddedViewport(capture: Capture): string | null {
  const viewport = capture.embedded?.viewport;
  if (!viewport) return null;
  const preset = viewportPresets.find((candidate) => candidate.key === viewport.preset);
  const label = preset ? t(preset.labelKey) : viewport.label || viewport.preset || t("inspector.viewportPreset.custom");
  return viewportText(label, viewport.width ?? 0, viewport.height ?? 0);
}

export function partDescription(capture: Capture): string | null {
  const part = capture.embedded?.part;
  const total = capture.embedded?.totalParts;
  if (!part || !total || total <= 1) return null;
  return t("inspector.partDescription", { part: formatNumber(part), total: formatNumber(total) });
}

export function selectionDescription(capture: Capture): string | null {
  const selection = capture.embedded?.selection;
  if (!selection) return null;
  return t("inspector.selectionDescription", {
    width: formatNumber(selection.width),
    height: formatNumber(selection.height),
    x: formatNumber(selection.x),
    y: formatNumber(selection.y),
  });
}

/** "width × height px", or "pt" for a PDF page; null without both sizes. */
export function pixelSizeText(capture: Capture): string | null {
  if (!capture.pixelWidth || !capture.pixelHeight) return null;
  return `${capture.pixelWidth} \u00d7 ${capture.pixelHeight} ${capture.format === "pdf" ? "pt" : "px"}`;
}

/**
 * The capture's folder for display: inside its source's root, the root's friendly text and the folder names below
 * it joined with " / "; elsewhere the folder path as it is. Paths are compared exactly, as the file system does.
 */
export function locationText(path: string, rootPath: string, rootFriendly: string): string {
  const slash = path.lastIndexOf("/");
  const folder = slash > 0 ? path.slice(0, slash) : slash === 0 ? "/" : path;
  const root = rootPath.length > 1 ? rootPath.replace(/\/+$/, "") : rootPath;
  if (!root) return folder;
  if (folder === root) return rootFriendly;
  const prefix = root.endsWith("/") ? root : `${root}/`;
  if (!folder.startsWith(prefix)) return folder;
  const below = folder.slice(prefix.length).split("/").filter(Boolean);
  return [rootFriendly, ...below].join(" / ");
}
