import { afterEach, describe, expect, it } from "vitest";
import { setChoice } from "../../i18n";
import type { Capture, CaptureMetadata, Collection } from "../types";
import {
  clickSelection,
  collectionModels,
  dragSetOf,
  emptySelection,
  filterChipsOf,
  firstDayOfWeek,
  hostOf,
  isEmptyMetadata,
  largeFileThreshold,
  locationText,
  matchesSearch,
  matchesShape,
  metadataViewOf,
  navigationTarget,
  originLabelOf,
  pruneSelection,
  recycleFailureText,
  selectAllOf,
  shownEmbeddedViewport,
  shownStoredViewport,
  sortCaptures,
  sourceGroups,
  keptSourceGroups,
  timeGroupOf,
  toggleSelection,
  withTag,
  defaultMetadata,
  baseName,
  changedRecordIds,
  cleanupBucketOf,
  favoriteCountOf,
  metadataHistory,
  recordMetadataChange,
  recordMetadataStart,
  type Selection,
  type Shape,
} from ".";
import { captureFixture } from "../../testing/captures";

const capture = captureFixture;

function meta(fields: Partial<CaptureMetadata> = {}): CaptureMetadata {
  return { ...defaultMetadata, ...fields };
}

function selection(ids: string[], primary: string | null): Selection {
  return { ids: new Set(ids), primary };
}

afterEach(() => setChoice("system"));

describe("hostOf", () => {
  it.each([
    ["  HTTPS://WWW.Example.COM./page  ", "example.com"],
    ["docs.example.org/guide/intro", "docs.example.org"],
    ["www.", "www"],
    ["http://", null],
    ["", null],
    [null, null],
    ["www.a", "a"],
    ["ftp://files.example.net/x", "files.example.net"],
    ["not a host at all", null],
  ])("%j gives %j", (text, host) => {
    expect(hostOf(text)).toBe(host);
  });
});

describe("labels", () => {
  it("names a card's origin by the first thing recorded", () => {
    const cases: [Capture, CaptureMetadata, string][] = [
      [
        capture("a", { downloadedFrom: "https://dl.example.com/f" }),
        meta({ sourceURL: "www.typed.example" }),
        "typed.example",
      ],
      [
        capture("b", { embedded: { hostname: "WWW.Embedded.example" }, downloadedFrom: "https://dl.example.com" }),
        meta(),
        "embedded.example",
      ],
      [capture("c", { source: "screenshots" }), meta(), "Screenshots"],
      [capture("d", { projectName: "Taxes" }), meta(), "Taxes"],
      [capture("e"), meta(), "Glimbra folder"],
    ];
    for (const [item, record, label] of cases) expect(originLabelOf(item, record), item.id).toBe(label);
  });

  it.each([
    ["report.final.png", "report.final"],
    [".hidden", ".hidden"],
    ["noext", "noext"],
  ])("base name of %s is %s", (name, base) => {
    expect(baseName(name)).toBe(base);
  });

  it("shows viewports in the current language with their own numbers", () => {
    setChoice("de");
    expect(shownStoredViewport("Phone \u00b7 390 \u00d7 844")).toBe("Smartphone \u00b7 390 \u00d7 844");
    expect(shownStoredViewport("Kiosk 1024")).toBe("Kiosk 1024");
    const viewport = (v: NonNullable<NonNullable<Capture["embedded"]>["viewport"]>) =>
      shownEmbeddedViewport(capture("v", { embedded: { viewport: v } }));
    expect(viewport({ preset: "tablet", width: 800, height: 1200 })).toBe("Tablet \u00b7 800 \u00d7 1200");
    expect(viewport({ preset: "laptop", label: "Laptop L", width: 1366, height: 768 })).toBe(
      "Laptop L \u00b7 1366 \u00d7 768",
    );
    expect(viewport({ width: 10, height: 20 })).toBe("Benutzerdefiniert \u00b7 10 \u00d7 20");
    expect(shownEmbeddedViewport(capture("none"))).toBeNull();
  });

  it("gives the folder relative to the source root, splitting at slashes and matching case exactly", () => {
    const root = "/home/me/Glimbra";
    const cases: [string, string][] = [
      ["/home/me/Glimbra/a.png", "Glimbra"],
      ["/home/me/Glimbra/Taxes/2024/a.png", "Glimbra / Taxes / 2024"],
      ["/home/me/glimbra/Taxes/a.png", "/home/me/glimbra/Taxes"],
      ["/home/me/Glimbra-old/a.png", "/home/me/Glimbra-old"],
      ["/home/me/Glimbra\\Taxes\\a.png", "/home/me"],
    ];
    for (const [path, text] of cases) expect(locationText(path, root, "Glimbra"), path).toBe(text);
  });
});

describe("tags and metadata", () => {
  it.each([
    [["Work"], "work", ["Work"]],
    [["Work"], "  Travel  ", ["Work", "Travel"]],
    [["Work"], "   ", ["Work"]],
  ])("adding to %j the tag %j gives %j", (tags, tag, result) => {
    expect(withTag(tags, tag)).toEqual(result);
  });

  it("counts a record empty regardless of rule history", () => {
    expect(isEmptyMetadata(meta({ appliedRuleIDs: ["r1"], strandedCopy: "/x" }))).toBe(true);
    expect(isEmptyMetadata(meta({ lastViewedAt: 5 }))).toBe(false);
    expect(isEmptyMetadata(meta({ kind: "mobile" }))).toBe(false);
  });

  it("keeps the list view while only notes change", () => {
    const live0 = { a: meta({ tags: ["x"] }) };
    const view0 = metadataViewOf(null, null, live0);
    const notes = { a: { ...live0.a, notes: "typing" } };
    expect(metadataViewOf(view0, live0, notes)).toBe(view0);
    const retagged = { a: { ...live0.a, tags: ["y"] } };
    expect(metadataViewOf(view0, live0, retagged)).toBe(retagged);
    const grown = { ...live0, b: meta({ notes: "n" }) };
    expect(metadataViewOf(view0, live0, grown)).toBe(grown);
    const favourite = { a: { ...live0.a, isFavorite: true } };
    expect(metadataViewOf(view0, live0, favourite)).toBe(favourite);
  });

  it("counts favourites by the records a published change touched, as counting anew would", () => {
    const captures = [capture("a"), capture("b"), capture("c")];
    const history = metadataHistory();
    let map: Record<string, CaptureMetadata> = { a: meta({ isFavorite: true }) };
    recordMetadataStart(history, map);
    expect(favoriteCountOf(captures, map)).toBe(1);
    for (const [id, isFavorite, count] of [
      ["b", true, 2],
      ["gone", true, 2],
      ["a", false, 1],
      ["b", true, 1],
      ["c", true, 2],
    ] as const) {
      const next = { ...map, [id]: meta({ isFavorite, notes: "changed" }) };
      recordMetadataChange(history, map, next, [id]);
      map = next;
      expect(favoriteCountOf(captures, map)).toBe(count);
    }
    // A map loaded anew is counted whole.
    expect(favoriteCountOf(captures, { c: meta({ isFavorite: true }) })).toBe(1);
  });

  it("names the records changed between two published maps, and nothing for unrelated maps", () => {
    const history = metadataHistory();
    const loaded = { a: meta() };
    recordMetadataStart(history, loaded);
    const starred = { ...loaded, b: meta({ isFavorite: true }) };
    recordMetadataChange(history, loaded, starred, ["b"]);
    const tagged = { ...starred, a: meta({ tags: ["x"] }) };
    recordMetadataChange(history, starred, tagged, ["a"]);
    expect(changedRecordIds(tagged, tagged)).toEqual(new Set());
    expect(changedRecordIds(starred, tagged)).toEqual(new Set(["a"]));
    expect(changedRecordIds(loaded, tagged)).toEqual(new Set(["a", "b"]));
    // Backwards, from a map nobody published, or from before a reload: not known.
    expect(changedRecordIds(tagged, loaded)).toBeNull();
    expect(changedRecordIds({ ...loaded }, tagged)).toBeNull();
    const reloaded = { ...tagged };
    recordMetadataStart(history, reloaded);
    expect(changedRecordIds(tagged, reloaded)).toBeNull();
    // A change made from a map that is no longer the latest starts over rather than claim a chain.
    const forked = { ...starred };
    recordMetadataChange(history, starred, forked, ["c"]);
    expect(changedRecordIds(starred, forked)).toBeNull();
    // Only the latest steps are kept.
    const maps: Record<string, CaptureMetadata>[] = [forked];
    for (let step = 0; step < 100; step++) {
      const next = { ...maps[step], [`s${step}`]: meta({ isFavorite: true }) };
      recordMetadataChange(history, maps[step], next, [`s${step}`]);
      maps.push(next);
    }
    expect(changedRecordIds(forked, maps[100])).toBeNull();
    expect(changedRecordIds(maps[98], maps[100])).toEqual(new Set(["s98", "s99"]));
  });
});

describe("selection", () => {
  const order = ["a", "b", "c", "d"];
  it.each<[string, Selection, string, { shift?: boolean; ctrl?: boolean }, string[], string | null]>([
    ["plain click", selection(["a", "b"], "a"), "c", {}, ["c"], "c"],
    ["shift with no primary", emptySelection, "c", { shift: true }, ["c"], "c"],
    ["shift range backwards", selection(["d"], "d"), "b", { shift: true }, ["b", "c", "d"], "d"],
    ["ctrl adds", selection(["a"], "a"), "c", { ctrl: true }, ["a", "c"], "c"],
    ["ctrl on primary", selection(["b", "a", "c"], "a"), "a", { ctrl: true }, ["b", "c"], "b"],
    ["ctrl on the last one", selection(["a"], "a"), "a", { ctrl: true }, [], null],
  ])("%s", (_, start, id, modifiers, ids, primary) => {
    const next = clickSelection(start, id, order, modifiers);
    expect([...next.ids]).toEqual(ids);
    expect(next.primary).toBe(primary);
  });

  it("selects all keeping a primary in view, prunes without copying needlessly, and drags in view order", () => {
    expect(selectAllOf(selection(["c"], "c"), order).primary).toBe("c");
    expect(selectAllOf(selection(["z"], "z"), order).primary).toBe("a");
    expect(selectAllOf(selection(["z"], "z"), [])).toBe(emptySelection);
    const kept = selection(["a", "b"], "b");
    expect(pruneSelection(kept, () => true)).toBe(kept);
    const pruned = pruneSelection(kept, (id) => id !== "b");
    expect([...pruned.ids, pruned.primary]).toEqual(["a", "a"]);
    expect(dragSetOf(selection(["c", "a"], "c"), "a", order)).toEqual(["a", "c"]);
    expect(dragSetOf(selection(["c", "a"], "c"), "b", order)).toEqual(["b"]);
    expect(toggleSelection(emptySelection, "a").primary).toBe("a");
  });
});

describe("collections and recycle texts", () => {
  it("keeps only members that are current captures", () => {
    const byId = new Map([
      ["a", capture("a", { fileSize: 10, modifiedAt: 5 })],
      ["b", capture("b", { fileSize: 20, modifiedAt: 9 })],
    ]);
    const stored: Collection[] = [
      {
        id: "c1",
        name: "Mix",
        icon: "star",
        color: "pink",
        createdAt: 1,
        members: [
          { captureId: "gone", addedAt: 1 },
          { captureId: "b", addedAt: 2 },
          { captureId: "a", addedAt: 3 },
        ],
      },
      {
        id: "c2",
        name: "Empty",
        icon: "folder",
        color: "teal",
        createdAt: 1,
        members: [{ captureId: "gone", addedAt: 1 }],
      },
    ];
    const [mix, empty] = collectionModels(stored, byId);
    expect(mix).toMatchObject({ captureIds: ["b", "a"], captureCount: 2, totalBytes: 30, lastUpdated: 9 });
    expect(empty).toMatchObject({ captureCount: 0, totalBytes: 0, lastUpdated: null, previews: [] });
  });

  it.each<[string, Capture[], number, string[], string]>([
    ["one with no reason", [capture("a")], 0, [], "“a.png” could not be moved to the Trash: it could not be moved."],
    [
      "one with its reason, name stripped",
      [capture("a")],
      0,
      ["“a.png”: The item could not be found."],
      "“a.png” could not be moved to the Trash: The item could not be found..",
    ],
    ["all failed", [capture("a"), capture("b")], 0, ["x", "y"], "No captures were moved to the Trash. x; y."],
    [
      "some failed",
      [capture("a"), capture("b"), capture("c")],
      2,
      ["z"],
      "2 captures were moved to the Trash, but 1 could not be. z.",
    ],
  ])("%s", (_, captures, recycled, failures, text) => {
    expect(recycleFailureText(captures, recycled, failures)).toBe(text);
  });
});

describe("source groups", () => {
  it("groups by source, orders websites first by size, and captures newest first with id ties", () => {
    const captures = [
      capture("u1"),
      capture("s1", { source: "screenshots" }),
      capture("w2", { downloadedFrom: "https://b.example/x", capturedAt: 5 }),
      capture("w1", { downloadedFrom: "https://b.example/y", capturedAt: 5 }),
      capture("w3", { downloadedFrom: "https://a.example/z", capturedAt: 9 }),
      capture("t1", { capturedAt: 1 }),
    ];
    const groups = sourceGroups(captures, { t1: meta({ sourceURL: "https://www.a.example/typed" }) });
    expect(groups.map((group) => group.key)).toEqual(["host:a.example", "host:b.example", "screenshots", "unknown"]);
    expect(groups[0].captures.map((c) => c.id)).toEqual(["w3", "t1"]);
    expect(groups[1].captures.map((c) => c.id)).toEqual(["w1", "w2"]);
    expect(groups[1].subtitle).toBe("Captures from b.example.");
  });

  it("are kept while every capture keeps its source, and made again when one moves", () => {
    const captures = [capture("a"), capture("b", { downloadedFrom: "https://b.example/x" })];
    const first = keptSourceGroups(captures, {});
    expect(keptSourceGroups(captures, { a: meta({ isFavorite: true, tags: ["x"] }) })).toBe(first);
    const typed = keptSourceGroups(captures, { a: meta({ sourceURL: "https://a.example" }) });
    expect(typed.map((group) => group.key)).toEqual(["host:a.example", "host:b.example"]);
    expect(keptSourceGroups([...captures], { a: meta({ sourceURL: "https://a.example" }) })).not.toBe(typed);
  });

  it("follow published changes by the captures they touched, as grouping anew would", () => {
    const captures = [
      capture("a", { capturedAt: 3 }),
      capture("b", { downloadedFrom: "https://b.example/x", capturedAt: 2 }),
      capture("c", { capturedAt: 1 }),
    ];
    const history = metadataHistory();
    const loaded = {};
    recordMetadataStart(history, loaded);
    const first = keptSourceGroups(captures, loaded);
    let map: Record<string, CaptureMetadata> = loaded;
    const publish = (id: string, record: CaptureMetadata) => {
      const next = { ...map, [id]: record };
      recordMetadataChange(history, map, next, [id]);
      map = next;
      return keptSourceGroups(captures, map);
    };
    expect(publish("a", meta({ isFavorite: true }))).toBe(first);
    expect(publish("gone", meta({ sourceURL: "https://gone.example" }))).toBe(first);
    const moved = publish("c", meta({ sourceURL: "https://b.example/y" }));
    expect(moved).toEqual(sourceGroups(captures, map));
    expect(moved.map((group) => [group.key, group.captureCount])).toEqual([
      ["host:b.example", 2],
      ["unknown", 1],
    ]);
    expect(publish("c", meta())).toEqual(sourceGroups(captures, map));
  });
});

describe("filter chips", () => {
  const library = [
    capture("d", { inferredKind: "desktop" }),
    capture("m", { inferredKind: "desktop", format: "jpeg" }),
    capture("x"),
  ];
  it("counts kinds and formats, the user's kind over the inferred one", () => {
    const chips = filterChipsOf(library, { m: meta({ kind: "mobile" }) }, "all");
    expect(chips.map((chip) => [chip.filter, chip.count])).toEqual([
      ["all", 3],
      ["desktop", 1],
      ["mobile", 1],
      ["selectedArea", 0],
      ["png", 2],
      ["jpg", 1],
    ]);
    expect(chips.find((chip) => chip.filter === "jpg")?.label).toBe("JPEG");
  });
  it("shows the PDF chip only with PDFs or while it is the filter", () => {
    expect(filterChipsOf(library, {}, "pdf").at(-1)).toMatchObject({ filter: "pdf", count: 0 });
    expect(filterChipsOf([...library, capture("p", { format: "pdf" })], {}, "all").at(-1)).toMatchObject({
      filter: "pdf",
      count: 1,
    });
  });
});

describe("time groups", () => {
  const originalTz = process.env.TZ;
  afterEach(() => {
    process.env.TZ = originalTz;
  });
  const at = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();

  it.each([
    // Wednesday 2025-03-12 at noon, weeks starting on Monday.
    [at(2025, 3, 12, 0, 0), 1, "today"],
    [at(2025, 3, 11, 23, 59), 1, "yesterday"],
    [at(2025, 3, 10, 9, 0), 1, "thisWeek"],
    [at(2025, 3, 9, 23, 0), 1, "thisMonth"],
    [at(2025, 3, 9, 23, 0), 0, "thisWeek"],
    [at(2025, 2, 28, 12, 0), 1, "older"],
  ])("at %i with week start %i: %s", (time, weekStart, group) => {
    expect(timeGroupOf(time, at(2025, 3, 12, 12), weekStart)).toBe(group);
  });

  it("puts a day of the current week from the previous month in this week", () => {
    // Monday 2025-03-03 as now; Saturday 2025-03-01 is in a Saturday-started week.
    expect(timeGroupOf(at(2025, 3, 1, 10), at(2025, 3, 3, 10), 6)).toBe("thisWeek");
    expect(timeGroupOf(at(2025, 2, 28, 10), at(2025, 3, 3, 10), 6)).toBe("older");
  });

  it("counts yesterday by the calendar across a clock change", () => {
    process.env.TZ = "Europe/Berlin";
    // Clocks went forward on 2025-03-30: that day had 23 hours.
    const now = new Date(2025, 2, 31, 0, 30).getTime();
    expect(timeGroupOf(new Date(2025, 2, 30, 0, 10).getTime(), now, 1)).toBe("yesterday");
    expect(timeGroupOf(new Date(2025, 2, 29, 23, 50).getTime(), now, 1)).not.toBe("yesterday");
    // Clocks went back on 2025-10-26: that day had 25 hours.
    const autumn = new Date(2025, 9, 27, 0, 30).getTime();
    expect(timeGroupOf(new Date(2025, 9, 26, 0, 10).getTime(), autumn, 1)).toBe("yesterday");
    expect(timeGroupOf(new Date(2025, 9, 25, 23, 50).getTime(), autumn, 1)).not.toBe("yesterday");
  });

  it("takes the week start from the locale, Monday when it cannot tell", () => {
    expect(firstDayOfWeek("de-DE")).toBe(1);
    expect([0, 1]).toContain(firstDayOfWeek("en-US"));
    expect(firstDayOfWeek("not a tag!")).toBe(1);
  });
});

describe("shapes", () => {
  it.each<[number, number, Shape[]]>([
    [1000, 1000, ["square"]],
    [1060, 1000, ["landscape"]],
    [940, 1000, ["portrait"]],
    [400, 1000, ["portrait", "veryTall"]],
    [2500, 1000, ["landscape", "veryWide"]],
    [0, 1000, []],
  ])("%i x %i is %j", (width, height, shapes) => {
    const item = capture("s", { pixelWidth: width, pixelHeight: height });
    const all: Shape[] = ["landscape", "portrait", "square", "veryTall", "veryWide"];
    expect(all.filter((shape) => matchesShape(item, shape))).toEqual(shapes);
  });
});

describe("search and sort", () => {
  const item = capture("q", {
    filename: "Invoice March.png",
    projectName: "Taxes",
    downloadedFrom: "https://www.Bank.example/statement",
    embedded: { hostname: "portal.example", pageUrl: "https://hidden.example/secret" },
  });
  it.each([
    ["  invoice ", true],
    ["taxes", true],
    ["bank.example", true],
    ["PORTAL", true],
    ["urgent", true],
    ["typed.example", true],
    ["hidden.example", false],
    ["a note", false],
    ["", true],
  ])("%j matches: %s", (query, result) => {
    const record = meta({ tags: ["Urgent"], notes: "a note here", sourceURL: "https://typed.example" });
    expect(matchesSearch(item, record, query)).toBe(result);
  });

  // Composed (NFC) and decomposed (NFD) spellings of one text, as names from different systems and archives arrive.
  const nfc = (text: string) => text.normalize("NFC");
  const nfd = (text: string) => text.normalize("NFD");
  it.each([
    ["NFD name, NFC query", { filename: nfd("Café menu.png") }, {}, nfc("café")],
    ["NFC name, NFD query", { filename: nfc("Café menu.png") }, {}, nfd("CAFÉ")],
    ["NFD Hangul name, NFC query", { filename: nfd("회의 메모.png") }, {}, nfc("회의")],
    ["NFD project, NFC query", { projectName: nfd("Résumé") }, {}, nfc("résumé")],
    ["NFD tag, NFC query", {}, { tags: [nfd("Crème")] }, nfc("crème")],
    ["NFD source address, NFC query", {}, { sourceURL: nfd("https://exposé.example") }, nfc("exposé")],
  ])("%s matches", (_case, fields, record, query) => {
    expect(matchesSearch(capture("n", { filename: "other.png", ...fields }), meta(record), query)).toBe(true);
  });

  it("keeps an accent apart from its bare letter in either form", () => {
    expect(matchesSearch(capture("n", { filename: nfd("Café.png") }), meta(), "cafe")).toBe(false);
    expect(matchesSearch(capture("n", { filename: "Cafe.png" }), meta(), nfd("café"))).toBe(false);
  });

  it("orders by name with numbers by value and id ties, and unviewed last", () => {
    const list = [
      capture("z", { filename: "shot 10.png", fileSize: 5, capturedAt: 3 }),
      capture("y", { filename: "shot 2.png", fileSize: 5, capturedAt: 3 }),
      capture("b", { filename: "same.png", fileSize: 9, capturedAt: 1 }),
      capture("a", { filename: "Same.png", fileSize: 1, capturedAt: 7 }),
    ];
    const ids = (order: Parameters<typeof sortCaptures>[1], metadata = {}) =>
      sortCaptures(list, order, metadata).map((c) => c.id);
    expect(ids("name")).toEqual(["a", "b", "y", "z"]);
    expect(ids("newest")).toEqual(["a", "y", "z", "b"]);
    expect(ids("oldest")).toEqual(["b", "y", "z", "a"]);
    expect(ids("size")).toEqual(["b", "y", "z", "a"]);
    expect(ids("lastViewed", { z: meta({ lastViewedAt: 1 }), b: meta({ lastViewedAt: 50 }) })).toEqual([
      "b",
      "z",
      "a",
      "y",
    ]);
  });
});

describe("grid keys", () => {
  it.each<[string, number, number, number, number | null]>([
    ["Home", 5, 10, 3, 0],
    ["End", 0, 10, 3, 9],
    ["ArrowRight", 4, 10, 3, 5],
    ["ArrowRight", 9, 10, 3, null],
    ["ArrowLeft", 0, 10, 3, null],
    ["ArrowDown", 8, 10, 3, null],
    ["ArrowUp", 4, 10, 3, 1],
    ["ArrowDown", -1, 10, 3, 0],
    ["ArrowRight", 0, 10, 1, null],
    ["ArrowDown", 0, 10, 1, 1],
    ["Enter", 0, 10, 3, null],
    ["Home", 0, 0, 3, null],
  ])("%s from %i of %i in %i columns", (key, index, count, columns, target) => {
    expect(navigationTarget(key, index, count, columns)).toBe(target);
  });
});

describe("cleanup buckets", () => {
  const day = 86_400_000;
  const now = 1_000 * day;
  it.each([
    [[1, 2, 3, 4].map((mb) => mb * 1_000_000), 9_000_000],
    [[100, 200, 300], 5_000_000],
    [[], 5_000_000],
    [[1, 2, 3].map((mb) => mb * 10_000_000), 60_000_000],
  ])("threshold of %j is %i", (sizes, threshold) => {
    expect(largeFileThreshold(sizes.map((size, i) => capture(`c${i}`, { fileSize: size })))).toBe(threshold);
  });

  it("puts captures in each bucket they fit", () => {
    const list = [
      capture("old", { capturedAt: now - 91 * day }),
      capture("month", { capturedAt: now - 31 * day }),
      capture("new", { capturedAt: now - day, fileSize: 9_000_000 }),
    ];
    const ids = (bucket: Parameters<typeof cleanupBucketOf>[1]) =>
      cleanupBucketOf(list, bucket, now, 5_000_000).map((c) => c.id);
    expect(ids("olderThan90")).toEqual(["old"]);
    expect(ids("olderThan30")).toEqual(["old", "month"]);
    expect(ids("recentlyAdded")).toEqual(["new"]);
    expect(ids("largeFiles")).toEqual(["new"]);
  });
});
