// The records the back end sends about captures, their side data, projects, collections, rules and duplicates.

export type CaptureFormat = "png" | "jpeg" | "pdf";
export type CaptureKind = "desktop" | "mobile" | "selectedArea";
export type Via = "menu" | "drag" | "keyboard" | "inspector" | "duplicates";

export interface EmbeddedViewport {
  preset?: string | null;
  label?: string | null;
  width?: number | null;
  height?: number | null;
}

export interface EmbeddedSelection {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** What the browser extension wrote into the capture file. */
export interface EmbeddedCapture {
  capturedAt?: number | null;
  pageUrl?: string | null;
  hostname?: string | null;
  viewport?: EmbeddedViewport | null;
  part?: number | null;
  totalParts?: number | null;
  selection?: EmbeddedSelection | null;
  extensionVersion?: string | null;
}

export interface Capture {
  id: string;
  path: string;
  filename: string;
  format: CaptureFormat;
  fileSize: number;
  capturedAt: number;
  createdAt: number;
  modifiedAt: number;
  projectName: string | null;
  pixelWidth: number;
  pixelHeight: number;
  pageCount?: number | null;
  isOffline?: boolean;
  embedded?: EmbeddedCapture | null;
  downloadedFrom?: string | null;
  inferredKind?: CaptureKind | null;
  /** Set by the page on captures of the connected Screenshots folder. */
  source?: "screenshots";
}

export interface CaptureMetadata {
  isFavorite: boolean;
  tags: readonly string[];
  notes: string;
  sourceURL: string;
  viewport: string;
  kind?: CaptureKind;
  lastViewedAt?: number;
  appliedRuleIDs?: readonly string[];
  strandedCopy?: string;
}

export type MetadataMap = Readonly<Record<string, CaptureMetadata>>;

export interface Appearance {
  icon: string;
  color: string;
}

export interface ProjectRecord {
  id: string;
  name: string;
  path: string;
  captureCount?: number;
  createdAt: number;
  modifiedAt: number;
  fileId?: string | null;
}

export interface Project extends ProjectRecord {
  appearance?: Appearance;
}

export interface CollectionMember {
  captureId: string;
  addedAt: number;
}

export interface Collection {
  id: string;
  name: string;
  icon: string;
  color: string;
  createdAt: number;
  members: readonly CollectionMember[];
}

export type RuleFormat = "png" | "jpeg" | "pdf";
export type RuleShape = "landscape" | "portrait" | "square" | "veryTall" | "veryWide";

export type RuleCondition =
  | { kind: "sourceDomainEquals"; value: string }
  | { kind: "sourceDomainContains"; value: string }
  | { kind: "isScreenshot" }
  | { kind: "formatIs"; format: RuleFormat }
  | { kind: "shapeIs"; shape: RuleShape }
  | { kind: "fileSizeGreaterThanMB"; megabytes: number };

export type RuleAction =
  | { kind: "moveToProject"; project: string; projectId?: string }
  | { kind: "addToCollection"; collection: string }
  | { kind: "addTag"; tag: string }
  | { kind: "favourite" };

export type RuleScope = "existingAndFuture" | "futureOnly";

export interface Rule {
  id: string;
  name: string;
  isEnabled: boolean;
  condition: RuleCondition;
  action: RuleAction;
  createdAt: number;
  appliedCount: number;
  scope: RuleScope;
  activeFrom: number;
}

export type ScreenshotsConnection =
  | { status: "notConnected"; suggestedPath: string | null }
  | {
      status: "connected";
      path: string;
      friendlyPath: string;
      revision: number;
      hasScanned: boolean;
      captures: readonly Capture[];
    }
  | { status: "needsReconnect"; path: string; reason: string; overlaps: boolean };

export interface DuplicateMember {
  id: string;
  fileSize: number;
  modifiedAt: number;
  /** The earlier member that is the same file on disk (this one a hard link to it). */
  sameFileAs?: string;
}

export interface DuplicateGroupRecord {
  hash: string;
  fileSize: number;
  members: readonly DuplicateMember[];
}

export interface DuplicatesStats {
  captures: number;
  candidates: number;
  hashed: number;
  fromCache: number;
  onlineOnly: number;
  unreadable: number;
  millis: number;
}

export interface DuplicatesState {
  groups: readonly DuplicateGroupRecord[];
  isChecking: boolean;
  hasChecked: boolean;
  stats: DuplicatesStats;
}

/** The reply of library_snapshot. */
export interface SnapshotReply {
  revision: number;
  result: {
    captures: Capture[];
    projects: ProjectRecord[];
    folderBytes: number | null;
    identity?: unknown;
  } | null;
  freeBytes: number | null;
  rootPath: string;
  rootFriendlyPath: string;
}
