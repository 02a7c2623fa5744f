// The back end of an idle, readable library for page tests and benchmarks; callers replace single commands.
import type { Capture } from "../library/types";
import type { Handler } from "./fakeBridge";

export function snapshotOf(captures: readonly Capture[], revision = 1) {
  return {
    revision,
    result: { captures, projects: [], folderBytes: 300, identity: null },
    freeBytes: 1_000,
    rootPath: "/home/me/Glimbra",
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
