import { beforeEach, describe, expect, it } from "vitest";
import { setChoice } from "../i18n";
import { resizedWidth } from "./ColumnResizer";
import { storedWidth } from "./usePersistedWidth";
import {
  contentKey,
  parentView,
  repairView,
  screenName,
  viewKey,
  viewSubtitle,
  viewTitle,
  type LibraryModels,
  type View,
} from "./views";

beforeEach(() => setChoice("en"));

describe("views", () => {
  it.each<[View, string, string, View | null, string]>([
    [{ kind: "allCaptures" }, "allCaptures", "allCaptures", null, "all_captures"],
    [{ kind: "smart", section: "rules" }, "smart:rules", "smart", null, "smart_rules"],
    [{ kind: "project", name: "Trips", id: "f1" }, "project:f1", "project:f1", { kind: "projects" }, "project"],
    [{ kind: "project", name: "Trips" }, "project:Trips", "project:Trips", { kind: "projects" }, "project"],
    [{ kind: "collection", id: "c1" }, "collection:c1", "collection:c1", { kind: "collections" }, "collection"],
    [
      { kind: "source", key: "web:example.com" },
      "source:web:example.com",
      "source:web:example.com",
      { kind: "smart", section: "sources" },
      "source",
    ],
    [{ kind: "settings" }, "settings", "settings", null, "settings"],
  ])("%j: key %s, content %s, parent %j, screen %s", (view, key, content, parent, screen) => {
    expect([viewKey(view), contentKey(view), parentView(view), screenName(view)]).toEqual([
      key,
      content,
      parent,
      screen,
    ]);
  });

  const models: LibraryModels = {
    projects: [{ id: "f1", name: "Trips" }],
    collections: [
      { id: "c1", name: "Receipts", captureCount: 1 },
      { id: "c2", name: "Later" },
    ],
    sources: [{ key: "web:example.com", title: "example.com", subtitle: "3 captures" }],
    indexRevision: 4,
  };

  it.each<[View, string, string]>([
    [{ kind: "projects" }, "Projects", "1 Project"],
    [{ kind: "project", name: "Trips", id: "f1" }, "Trips", "Captures in the “Trips” folder."],
    [{ kind: "collections" }, "Collections", "2 Collections"],
    [{ kind: "collection", id: "c1" }, "Receipts", "1 capture"],
    [{ kind: "collection", id: "c2" }, "Later", ""],
    [{ kind: "collection", id: "gone" }, "Collection", ""],
    [{ kind: "source", key: "web:example.com" }, "example.com", "3 captures"],
    [{ kind: "source", key: "web:other.org" }, "web:other.org", ""],
    [
      { kind: "smart", section: "cleanup" },
      "Cleanup",
      "Captures worth a second look. Nothing here is removed for you.",
    ],
    [{ kind: "settings" }, "Settings", ""],
  ])("%j reads %j / %j", (view, title, subtitle) => {
    expect([viewTitle(view, models), viewSubtitle(view, models)]).toEqual([title, subtitle]);
  });

  it("titles follow the language at the moment of the call", () => {
    setChoice("de");
    expect(viewTitle({ kind: "smart", section: "duplicates" })).toBe("Duplikate");
  });
});

describe("repairing the view", () => {
  const at = (revision: number, projects: LibraryModels["projects"]): LibraryModels => ({
    projects,
    collections: [{ id: "c1", name: "Receipts" }],
    sources: [{ key: "web:a.com", title: "a.com", subtitle: "" }],
    indexRevision: revision,
  });
  it.each<[string, View, LibraryModels, number, View | null]>([
    [
      "a renamed project keeps its id",
      { kind: "project", name: "Trips", id: "f1" },
      at(5, [{ id: "f1", name: "Travel" }]),
      5,
      { kind: "project", name: "Travel", id: "f1" },
    ],
    [
      "a project still there",
      { kind: "project", name: "Trips", id: "f1" },
      at(5, [{ id: "f1", name: "Trips" }]),
      5,
      null,
    ],
    ["a project known by name only", { kind: "project", name: "Trips" }, at(5, [{ id: "f1", name: "Trips" }]), 5, null],
    ["a new project before the scan that lists it", { kind: "project", name: "New" }, at(5, []), 5, null],
    [
      "a project a newer scan no longer lists",
      { kind: "project", name: "Trips", id: "f1" },
      at(6, []),
      5,
      { kind: "allCaptures" },
    ],
    ["projects not scanned yet", { kind: "project", name: "Trips", id: "f1" }, at(6, null), 5, null],
    ["a deleted collection", { kind: "collection", id: "c9" }, at(5, []), 5, { kind: "collections" }],
    ["a source gone", { kind: "source", key: "web:b.com" }, at(5, []), 5, { kind: "smart", section: "sources" }],
    ["other views", { kind: "recents" }, at(5, []), 5, null],
  ])("%s", (_, view, models, revisionAtSet, repaired) => {
    expect(repairView(view, models, revisionAtSet)).toEqual(repaired);
  });
});

describe("column widths", () => {
  it.each<[string | null, number]>([
    ["500", 360],
    ["abc", 290],
    ["300.6", 301],
    ["", 290],
    ["0", 290],
    ["-20", 290],
    ["100", 260],
    [null, 290],
    ["Infinity", 290],
  ])("a stored %j gives %d", (text, width) => {
    expect(storedWidth(text, 290, 260, 360)).toBe(width);
  });

  it.each<[string, boolean, "start" | "end", number, number | null]>([
    ["ArrowRight", false, "end", 356, 346],
    ["ArrowRight", true, "end", 356, 320],
    ["ArrowLeft", false, "end", 356, 366],
    ["ArrowRight", false, "start", 290, 300],
    ["ArrowRight", true, "start", 340, 360],
    ["Home", false, "end", 356, 320],
    ["End", false, "end", 356, 460],
    ["ArrowUp", false, "end", 356, null],
  ])("%s (shift %s) on the %s edge from %d gives %j", (key, shift, edge, width, next) => {
    const [min, max] = edge === "end" ? [320, 460] : [260, 360];
    expect(resizedWidth(key, shift, edge, width, min, max)).toBe(next);
  });
});
