import { describe, expect, it } from "vitest";
import type { View } from "../frame";
import {
  defaultMetadata,
  sortCaptures,
  type Capture,
  type CaptureMetadata,
  type CollectionModel,
  type MetadataMap,
  type SortOrder,
} from "../library";
import { captureFixture } from "../testing/captures";
import { buildCaptureList, defaultRefinement, type Sources } from "./captureList";

const glimbra = [
  captureFixture("a", { filename: "shot 10.png", capturedAt: 3, fileSize: 5, projectName: "Taxes" }),
  captureFixture("b", { filename: "shot 2.png", capturedAt: 3, fileSize: 9 }),
  captureFixture("c", { filename: "receipt.png", capturedAt: 1, fileSize: 7, projectName: "Taxes" }),
  captureFixture("d", { filename: "Shot 1.png", capturedAt: 2, fileSize: 7 }),
];
const screenshots = [captureFixture("s", { filename: "screen.png", capturedAt: 4, source: "screenshots" })];
const all = [...glimbra, ...screenshots];

function meta(fields: Partial<CaptureMetadata>): CaptureMetadata {
  return { ...defaultMetadata, ...fields };
}

function listOf(view: View, sort: SortOrder, metadata: MetadataMap, search = ""): string[] {
  const sources: Sources = {
    glimbra,
    all,
    screenshots,
    collections: [{ id: "k", captureIds: ["s", "c", "b"] } as CollectionModel],
    captureById: new Map(all.map((capture) => [capture.id, capture])),
    metadata,
  };
  const result = buildCaptureList({
    view,
    sources,
    search,
    refinement: defaultRefinement("x"),
    bucket: "largeFiles",
    sort,
    now: 10,
    weekStart: 1,
    largeFileThreshold: 1_000,
  });
  return result.list.map((capture) => capture.id);
}

// What each list holds, sorted on its own: the order every list must show, however it is derived.
function expected(ids: string[], sort: SortOrder, metadata: MetadataMap): string[] {
  const chosen = all.filter((capture: Capture) => ids.includes(capture.id));
  return sortCaptures(chosen, sort, metadata).map((capture) => capture.id);
}

describe("the capture list", () => {
  const views: [string, View, string[]][] = [
    ["all captures", { kind: "allCaptures" }, ["a", "b", "c", "d"]],
    ["a project", { kind: "project", name: "Taxes" }, ["a", "c"]],
    ["a collection", { kind: "collection", id: "k" }, ["s", "c", "b"]],
    ["the Screenshots", { kind: "screenshots" }, ["s"]],
  ];
  const orders: SortOrder[] = ["newest", "oldest", "name", "size", "lastViewed"];

  it.each(views)("of %s is in every sort order", (_, view, ids) => {
    const metadata = { c: meta({ lastViewedAt: 5 }), b: meta({ lastViewedAt: 9 }) };
    for (const sort of orders) expect(listOf(view, sort, metadata)).toEqual(expected(ids, sort, metadata));
  });

  it("follows a change of what was viewed last, and of the tags searched", () => {
    const before = { a: meta({ lastViewedAt: 1 }), d: meta({ lastViewedAt: 2 }) };
    expect(listOf({ kind: "allCaptures" }, "lastViewed", before)).toEqual(["d", "a", "c", "b"]);
    const after = { ...before, c: meta({ lastViewedAt: 3 }) };
    expect(listOf({ kind: "allCaptures" }, "lastViewed", after)).toEqual(["c", "d", "a", "b"]);

    expect(listOf({ kind: "allCaptures" }, "name", after, " URGENT ")).toEqual([]);
    const tagged = { ...after, b: meta({ tags: ["Urgent"] }) };
    expect(listOf({ kind: "allCaptures" }, "name", tagged, " URGENT ")).toEqual(["b"]);
  });
});
