import { describe, expect, it } from "vitest";
import type { View } from "../frame";
import {
  defaultMetadata,
  filterChipsOf,
  matchesSearch,
  metadataOf,
  sortCaptures,
  type Capture,
  metadataHistory,
  recordMetadataChange,
  recordMetadataStart,
  type CaptureFilter,
  type CaptureMetadata,
  type CollectionModel,
  type MetadataMap,
  type SortOrder,
} from "../library";
import { captureFixture } from "../testing/captures";
import {
  buildCaptureList,
  defaultRefinement,
  nextCaptureList,
  prepareSearchKeys,
  type CaptureListInput,
  type Refinement,
  type Sources,
} from "./captureList";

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

describe("search keys made ahead", () => {
  // More captures than are keyed between two looks at the clock, so that keying can stop part of the way; kinds and
  // formats mixed, so that the chip counts tell each apart.
  const kinds = [undefined, "desktop", "mobile", "selectedArea"] as const;
  const formats = ["png", "jpeg", "pdf"] as const;
  const library = Array.from({ length: 700 }, (_, index) =>
    captureFixture(`k${index}`, {
      filename: index % 7 === 0 ? `Invoice ${index}.png` : `capture ${index}.png`,
      capturedAt: index,
      inferredKind: kinds[index % 4],
      format: formats[index % 3],
    }),
  );
  const byId = new Map(library.map((capture) => [capture.id, capture]));
  const inputOf = (all: readonly Capture[], metadata: MetadataMap, search: string): CaptureListInput => ({
    view: { kind: "allCaptures" },
    sources: { glimbra: all, all, screenshots: null, collections: [], captureById: byId, metadata },
    search,
    refinement: defaultRefinement("x"),
    bucket: "largeFiles",
    sort: "lastViewed",
    now: 10,
    weekStart: 1,
    largeFileThreshold: 5_000,
  });
  // Stops after the first look at the clock that allowed work, or never allows any.
  const slices = {
    none: () => () => false,
    part: () => {
      let looks = 0;
      return () => looks++ === 0;
    },
    all: () => () => true,
  };

  // The chip counts come from the keyed captures where no record chooses a kind, else from the records.
  const records = { "no kind chosen": {}, "a kind chosen": { k35: meta({ kind: "mobile" }) } };
  const cases = (Object.keys(slices) as (keyof typeof slices)[]).flatMap((made) =>
    (Object.keys(records) as (keyof typeof records)[]).map((chosen) => [made, chosen] as const),
  );
  const countsOf = (chips: readonly { id?: string; filter?: string; count: number }[]) =>
    Object.fromEntries(chips.map((chip) => [chip.id ?? chip.filter, chip.count]));

  it.each(cases)(
    "find and count the same captures when made %s of the way with %s, also after a capture viewed moved",
    (made, chosen) => {
      const all = [...library];
      const start: MetadataMap = { k14: meta({ lastViewedAt: 1 }), ...records[chosen] };
      const history = metadataHistory();
      recordMetadataStart(history, start);
      const shown = nextCaptureList(null, inputOf(all, start, ""));
      const done = prepareSearchKeys(all, "lastViewed", slices[made]());
      expect(done).toBe(made === "all");
      const viewed = { ...start, k21: meta({ lastViewedAt: 2 }) };
      recordMetadataChange(history, start, viewed, ["k21"]);
      const followed = nextCaptureList(shown, inputOf(all, viewed, ""));
      const result = nextCaptureList(followed, inputOf(all, viewed, "invoice")).result;
      const searched = result.list;
      const expected = sortCaptures(
        library.filter((capture) => matchesSearch(capture, metadataOf(viewed, capture.id), "invoice")),
        "lastViewed",
        viewed,
      );
      expect(searched.map((capture) => capture.id)).toEqual(expected.map((capture) => capture.id));
      expect(searched.slice(0, 2).map((capture) => capture.id)).toEqual(["k21", "k14"]);
      expect(countsOf(result.chips)).toEqual(countsOf(filterChipsOf(expected, viewed, "all")));
      // Cleared again: the whole library, counted.
      const cleared = nextCaptureList(null, inputOf(all, viewed, "")).result;
      expect(countsOf(cleared.chips)).toEqual(countsOf(filterChipsOf(library, viewed, "all")));
    },
  );

  it("have nothing to make for a library no list was sorted from", () => {
    expect(prepareSearchKeys([...library], "name", () => true)).toBe(true);
  });
});

describe("a change of a few records", () => {
  // Kinds, formats, hosts and projects mixed, so that a change moves captures between chips, sections and buckets.
  const library = [
    captureFixture("p1", { filename: "plan 1.png", capturedAt: 9, fileSize: 9_000, inferredKind: "desktop" }),
    captureFixture("p2", { filename: "plan 2.jpg", format: "jpeg", capturedAt: 8, inferredKind: "mobile" }),
    captureFixture("p3", { filename: "report.pdf", format: "pdf", capturedAt: 7, projectName: "Work" }),
    captureFixture("p4", { filename: "shot.png", capturedAt: 6, downloadedFrom: "https://x.example/a" }),
    captureFixture("p5", { filename: "plan 5.png", capturedAt: 5, fileSize: 9_000, inferredKind: "desktop" }),
    captureFixture("p6", { filename: "board.png", capturedAt: 4, projectName: "Work", inferredKind: "desktop" }),
  ];
  const byId = new Map(library.map((capture) => [capture.id, capture]));
  // One of each for every input: what stays the same is the same object, as in the view.
  const noCollections: CollectionModel[] = [];
  const refinements = new Map<CaptureFilter, Refinement>();
  const refinementOf = (filter: CaptureFilter) => {
    if (!refinements.has(filter)) refinements.set(filter, { ...defaultRefinement("x"), filter });
    return refinements.get(filter)!;
  };
  const start: MetadataMap = {
    p1: meta({ isFavorite: true, tags: ["Urgent"], lastViewedAt: 3 }),
    p4: meta({ notes: "urgent plan", lastViewedAt: 5 }),
    p6: meta({ isFavorite: true, sourceURL: "https://x.example/b" }),
  };

  // Fresh lists share no sorted sources with the lists followed before, so building anew sorts anew.
  function inputOf(scenario: Scenario, metadata: MetadataMap, fresh = false): CaptureListInput {
    const captures = fresh ? [...library] : library;
    return {
      view: scenario.view,
      sources: {
        glimbra: captures,
        all: captures,
        screenshots: null,
        collections: noCollections,
        captureById: byId,
        metadata,
      },
      search: scenario.search ?? "",
      refinement: refinementOf(scenario.filter ?? "all"),
      bucket: "largeFiles",
      sort: scenario.sort ?? "newest",
      now: 10,
      weekStart: 1,
      largeFileThreshold: 5_000,
    };
  }

  interface Scenario {
    name: string;
    view: View;
    filter?: CaptureFilter;
    search?: string;
    sort?: SortOrder;
  }
  const scenarios: Scenario[] = [
    { name: "all captures", view: { kind: "allCaptures" } },
    { name: "the favourites", view: { kind: "favorites" } },
    { name: "the desktop chip", view: { kind: "allCaptures" }, filter: "desktop" },
    { name: "all captures by last viewed", view: { kind: "allCaptures" }, sort: "lastViewed" },
    { name: "a search by last viewed", view: { kind: "allCaptures" }, search: "plan", sort: "lastViewed" },
    { name: "the mobile chip by last viewed", view: { kind: "allCaptures" }, filter: "mobile", sort: "lastViewed" },
    { name: "a search for a tag", view: { kind: "allCaptures" }, search: "urgent" },
    { name: "a search for a note's words", view: { kind: "favorites" }, search: "plan", filter: "png" },
    { name: "a project", view: { kind: "project", name: "Work" }, filter: "desktop" },
    { name: "a source", view: { kind: "source", key: "host:x.example" }, sort: "name" },
    { name: "Cleanup", view: { kind: "smart", section: "cleanup" }, search: "urgent" },
  ];
  const changes: [string, string, (record: CaptureMetadata) => CaptureMetadata][] = [
    ["star on", "p2", (record) => ({ ...record, isFavorite: true })],
    ["star off", "p1", (record) => ({ ...record, isFavorite: false })],
    ["tag added", "p5", (record) => ({ ...record, tags: ["urgent"] })],
    ["tag removed", "p1", (record) => ({ ...record, tags: [] })],
    ["note set", "p3", (record) => ({ ...record, notes: "urgent plan" })],
    ["note cleared", "p4", (record) => ({ ...record, notes: "" })],
    ["source typed", "p5", (record) => ({ ...record, sourceURL: "https://x.example/c" })],
    ["kind chosen", "p2", (record) => ({ ...record, kind: "desktop" })],
    ["viewed", "p2", (record) => ({ ...record, lastViewedAt: 9 })],
    ["a record of no capture", "gone", (record) => ({ ...record, isFavorite: true })],
  ];

  const cases = scenarios.flatMap((scenario) =>
    changes.map(([change, id, edit]) => [scenario.name, change, scenario, id, edit] as const),
  );
  it.each(cases)("under %s, %s gives what building anew gives", (_, __, scenario, id, edit) => {
    const history = metadataHistory();
    recordMetadataStart(history, start);
    const before = nextCaptureList(null, inputOf(scenario, start));
    const after = { ...start, [id]: edit(start[id] ?? defaultMetadata) };
    recordMetadataChange(history, start, after, [id]);
    const followed = nextCaptureList(before, inputOf(scenario, after));
    expect(followed.result).toEqual(buildCaptureList(inputOf(scenario, after, true)));
    // And back again, as a second change followed from the first.
    const back = { ...start };
    recordMetadataChange(history, after, back, [id]);
    expect(nextCaptureList(followed, inputOf(scenario, back)).result).toEqual(
      buildCaptureList(inputOf(scenario, back)),
    );
  });

  it("looks at the changed capture alone, not at the library", () => {
    const count = 20_000;
    const captures = Array.from({ length: count }, (_, index) =>
      captureFixture(`c${index}`, {
        filename: `capture ${index}.png`,
        capturedAt: index,
        inferredKind: index % 3 === 0 ? "desktop" : "mobile",
      }),
    );
    const captureById = new Map(captures.map((capture) => [capture.id, capture]));
    let reads = 0;
    // Every list test reads a capture's record, so the reads count the captures a change looks at.
    const counted = (map: MetadataMap): MetadataMap =>
      new Proxy(map, {
        get(target, key, receiver) {
          if (typeof key === "string") reads += 1;
          return Reflect.get(target, key, receiver) as unknown;
        },
      });
    const loaded = counted({ c3: meta({ isFavorite: true, tags: ["work"] }) });
    const input = (metadata: MetadataMap, view: View): CaptureListInput => ({
      view,
      sources: {
        glimbra: captures,
        all: captures,
        screenshots: null,
        collections: noCollections,
        captureById,
        metadata,
      },
      search: "work",
      refinement: { ...defaultRefinement("x"), filter: "desktop" },
      bucket: "largeFiles",
      sort: "name",
      now: count,
      weekStart: 1,
      largeFileThreshold: 1_000,
    });
    for (const [view, shown] of [
      [{ kind: "allCaptures" }, ["c6"]],
      [{ kind: "favorites" }, []],
    ] as [View, string[]][]) {
      const history = metadataHistory();
      recordMetadataStart(history, loaded);
      let map = loaded;
      let memory = nextCaptureList(null, input(map, view));
      for (const [id, record] of [
        ["c6", meta({ isFavorite: true, tags: ["work"] })],
        ["c6", meta({ tags: ["work"], notes: "plan" })],
        ["c3", meta({})],
      ] as const) {
        const next = counted({ ...map, [id]: record });
        recordMetadataChange(history, map, next, [id]);
        reads = 0;
        memory = nextCaptureList(memory, input(next, view));
        expect(reads).toBeLessThan(20);
        expect(memory.result).toEqual(buildCaptureList(input(next, view)));
        map = next;
      }
      expect(memory.result.list.map((capture) => capture.id)).toEqual(shown);
      // The count sees a pass over the library: the chip counts of the unsearched list read every record.
      reads = 0;
      buildCaptureList({ ...input(map, view), search: "" });
      expect(reads).toBeGreaterThanOrEqual(count);
    }
  });
});
