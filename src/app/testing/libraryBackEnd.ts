// The back end of an idle, readable library for component tests and benchmarks; each test replaces the commands it
// is about.
import type { Capture, ProjectRecord } from "../library/types";
import { installFakeBridge, type FakeBridge, type Handler } from "./fakeBridge";

export const TEST_ROOT = "/home/me/Glimbra";

export function snapshotOf(captures: readonly Capture[], revision = 1, projects: ProjectRecord[] = []) {
  return {
    revision,
    result: { captures, projects, folderBytes: 300, identity: null },
    freeBytes: 1_000,
    rootPath: TEST_ROOT,
    rootFriendlyPath: "Glimbra",
  };
}

export function idleLibraryHandlers(captures: readonly Capture[]): Record<string, Handler> {
  return {
    metadata_all: () => ({}),
    project_appearances: () => ({}),
    collections_all: () => [],
    rules_all: () => [],
    rules_failures: () => ({}),
    stores_status: () => [],
    library_open: () => null,
    library_close: () => null,
    library_snapshot: () => snapshotOf(captures),
    screenshots_open: () => ({ status: "notConnected", suggestedPath: null }),
    metadata_set: () => null,
  };
}

export function libraryBackEnd(captures: Capture[], overrides: Record<string, Handler> = {}): FakeBridge {
  return installFakeBridge({ ...idleLibraryHandlers(captures), ...overrides });
}

/** The reply of screenshots_open for a connected Screenshots folder holding these captures. */
export function connectedScreenshots(captures: Capture[]) {
  return {
    status: "connected",
    path: "/home/me/Pictures/Screenshots",
    friendlyPath: "Pictures / Screenshots",
    revision: 1,
    hasScanned: true,
    captures,
  };
}
