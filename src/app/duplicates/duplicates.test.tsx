import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RecycleDialog } from "../capture-actions";
import { setChoice } from "../i18n";
import { joinDuplicateGroups, type Capture, type DuplicateGroupRecord, type DuplicatesState } from "../library";
import { captureFixture } from "../testing/captures";
import type { FakeBridge } from "../testing/fakeBridge";
import { libraryBackEnd, snapshotOf } from "../testing/libraryBackEnd";
import { WAIT, renderLibrary } from "../testing/libraryHarness";
import { DuplicatesView, duplicatesNote, groupMaxWidth } from ".";

const STATS = { captures: 0, candidates: 0, hashed: 0, fromCache: 0, onlineOnly: 0, unreadable: 0, millis: 0 };

function copy(id: string, fields: Partial<Capture> = {}): Capture {
  return captureFixture(id, { fileSize: 2_000_000, modifiedAt: 7, capturedAt: 1, ...fields });
}

function group(hash: string, ids: string[], fileSize = 2_000_000): DuplicateGroupRecord {
  return { hash, fileSize, members: ids.map((id) => ({ id, fileSize, modifiedAt: 7 })) };
}

beforeEach(() => setChoice("en"));

describe("joinDuplicateGroups", () => {
  const byId = (captures: Capture[]) => new Map(captures.map((capture) => [capture.id, capture]));
  it.each<[string, Capture[], string[][]]>([
    ["every copy unchanged", [copy("a"), copy("b"), copy("c")], [["a", "b", "c"]]],
    ["a copy written again since the check", [copy("a"), copy("b", { modifiedAt: 8 }), copy("c")], [["a", "c"]]],
    ["a copy whose size changed", [copy("a"), copy("b"), copy("c", { fileSize: 5 })], [["a", "b"]]],
    ["a pair with one copy gone", [copy("a"), copy("c")], [["a", "c"]]],
    ["two of three changed", [copy("a"), copy("b", { modifiedAt: 1 }), copy("c", { modifiedAt: 1 })], []],
  ])("%s", (_, captures, expected) => {
    const joined = joinDuplicateGroups([group("h", ["a", "b", "c"])], byId(captures));
    expect(joined.map((entry) => entry.captures.map((capture) => capture.id))).toEqual(expected);
  });

  it.each<[string, Capture[], Record<string, string>]>([
    ["every name present", [copy("a"), copy("b"), copy("c"), copy("d")], { b: "a", d: "a" }],
    // The first name gone, its other names are still one file between them.
    ["the first name changed since", [copy("a", { modifiedAt: 8 }), copy("b"), copy("c"), copy("d")], { d: "b" }],
  ])("names of one file (hard links): %s", (_, captures, expected) => {
    const record: DuplicateGroupRecord = {
      hash: "h",
      fileSize: 2_000_000,
      members: [
        { id: "a", fileSize: 2_000_000, modifiedAt: 7 },
        { id: "b", fileSize: 2_000_000, modifiedAt: 7, sameFileAs: "a" },
        { id: "c", fileSize: 2_000_000, modifiedAt: 7 },
        { id: "d", fileSize: 2_000_000, modifiedAt: 7, sameFileAs: "a" },
      ],
    };
    const [joined] = joinDuplicateGroups([record], byId(captures));
    expect(Object.fromEntries([...joined.sameFileAs].map(([id, first]) => [id, first.id]))).toEqual(expected);
  });

  it("keeps the check's order of groups and of copies", () => {
    const captures = [copy("a"), copy("b"), copy("c"), copy("d")];
    const joined = joinDuplicateGroups([group("h2", ["d", "c"]), group("h1", ["b", "a"])], byId(captures));
    expect(joined.map((entry) => [entry.hash, ...entry.captures.map((capture) => capture.id)])).toEqual([
      ["h2", "d", "c"],
      ["h1", "b", "a"],
    ]);
  });
});

describe("the note and the width of a set", () => {
  it.each([
    [
      { onlineOnly: 1, unreadable: 2 },
      "1 online-only capture was not compared, so nothing was downloaded. 2 captures could not be read right now.",
    ],
    [{ onlineOnly: 0, unreadable: 1 }, "1 capture could not be read right now."],
    [{ onlineOnly: 3, unreadable: 0 }, "3 online-only captures were not compared, so nothing was downloaded."],
    [{ onlineOnly: 0, unreadable: 0 }, null],
  ])("stats %j give %j", (counts, note) => {
    expect(duplicatesNote({ ...STATS, ...counts })).toBe(note);
  });

  it.each([
    [2, 644],
    [3, 956],
    [7, 956],
  ])("%d copies are at most %d px wide", (copies, width) => {
    expect(groupMaxWidth(copies)).toBe(width);
  });
});

// IntersectionObserver as jsdom lacks it: the test says when the sentinel comes into range.
const observers: { callback: IntersectionObserverCallback; options?: IntersectionObserverInit; targets: Element[] }[] =
  [];
class FakeObserver {
  entry: (typeof observers)[number];
  constructor(callback: IntersectionObserverCallback, options?: IntersectionObserverInit) {
    this.entry = { callback, options, targets: [] };
    observers.push(this.entry);
  }
  observe(target: Element) {
    this.entry.targets.push(target);
  }
  disconnect() {
    const at = observers.indexOf(this.entry);
    if (at >= 0) observers.splice(at, 1);
  }
}

function scrollNearTheEnd() {
  act(() => {
    for (const observer of [...observers]) {
      observer.callback(
        observer.targets.map((target) => ({ target, isIntersecting: true }) as unknown as IntersectionObserverEntry),
        observer as unknown as IntersectionObserver,
      );
    }
  });
}

let bridge: FakeBridge | null = null;
afterEach(() => {
  cleanup();
  bridge?.uninstall();
  bridge = null;
  vi.unstubAllGlobals();
  observers.length = 0;
});

async function showDuplicates(captures: Capture[], state: Partial<DuplicatesState>) {
  vi.stubGlobal("IntersectionObserver", FakeObserver);
  const full: DuplicatesState = { groups: [], isChecking: false, hasChecked: true, stats: STATS, ...state };
  bridge = libraryBackEnd(captures, { duplicates_check: () => null, duplicates_state: () => full });
  const harness = await renderLibrary(
    <>
      <div className="content-workspace">
        <DuplicatesView />
      </div>
      <RecycleDialog />
    </>,
  );
  act(() => bridge?.emit("duplicates-changed", null));
  return harness;
}

describe("DuplicatesView", () => {
  it("shows 40 sets, all 45 once the end comes within 800 px, and no sentinel after", async () => {
    const captures: Capture[] = [];
    const groups: DuplicateGroupRecord[] = [];
    for (let i = 0; i < 45; i++) {
      captures.push(copy(`a${i}`), copy(`b${i}`));
      groups.push(group(`h${i}`, [`a${i}`, `b${i}`]));
    }
    await showDuplicates(captures, { groups });
    await waitFor(() => {
      expect(document.querySelectorAll(".duplicate-group")).toHaveLength(40);
      expect(observers).toHaveLength(1);
    }, WAIT);
    expect(observers[0].options?.rootMargin).toBe("800px");
    expect(observers[0].options?.root).toBe(document.querySelector(".content-workspace"));
    scrollNearTheEnd();
    expect(document.querySelectorAll(".duplicate-group")).toHaveLength(45);
    expect(document.querySelector(".duplicates__more")).toBeNull();
  });

  it("shows the sets of a check the back end made before the page was loaded, which no event announces", async () => {
    vi.stubGlobal("IntersectionObserver", FakeObserver);
    const state: DuplicatesState = {
      groups: [group("h", ["a", "b"])],
      isChecking: false,
      hasChecked: true,
      stats: STATS,
    };
    bridge = libraryBackEnd([copy("a"), copy("b")], { duplicates_check: () => null, duplicates_state: () => state });
    await renderLibrary(
      <div className="content-workspace">
        <DuplicatesView />
      </div>,
    );
    await screen.findByRole("region", { name: "2 identical copies" }, WAIT);
    expect(screen.queryByText("Comparing your captures…")).toBeNull();
  });

  it("checks once after the scan and again when a scan publishes a new revision", async () => {
    const harness = await showDuplicates([copy("a")], {});
    await waitFor(() => expect(bridge?.sent("duplicates_check")).toEqual([{ force: false }]), WAIT);
    bridge?.answer("library_snapshot", () => snapshotOf([copy("a")], 2));
    act(() => bridge?.emit("library-changed", null));
    await waitFor(() => expect(harness.hub().index.revision).toBe(2), WAIT);
    await waitFor(() => expect(bridge?.sent("duplicates_check")).toEqual([{ force: false }, { force: false }]), WAIT);
  });

  it("says how much a set holds and frees; choosing a keeper offers its extras to the Trash from the duplicates", async () => {
    await showDuplicates([copy("one"), copy("two"), copy("three")], { groups: [group("h", ["one", "two", "three"])] });
    const set = await screen.findByRole("region", { name: "3 identical copies" }, WAIT);
    expect(within(set).getByText("2 MB each")).toBeTruthy();
    expect(within(set).getByText("4 MB could be freed")).toBeTruthy();
    const move = within(set).getByRole("button", { name: "Move Extra to Trash" }) as HTMLButtonElement;
    expect(move.disabled).toBe(true);
    expect(within(set).getByRole("status").textContent).toBe("Choose the copy to keep.");

    fireEvent.click(within(set).getByRole("button", { name: "Keep two.png" }));
    expect(within(set).getByRole("status").textContent).toBe("Keeping “two.png”.");
    const kept = within(set).getByRole("button", { name: "Keeping two.png" }) as HTMLButtonElement;
    expect([kept.disabled, kept.getAttribute("aria-pressed")]).toEqual([true, "true"]);
    expect(
      [...set.querySelectorAll(".duplicate-copy.is-extra .duplicate-name")].map((name) => name.textContent),
    ).toEqual(["one.png", "three.png"]);

    bridge?.answer("captures_recycle", () => ({ recycled: ["one", "three"], failures: [] }));
    fireEvent.click(within(set).getByRole("button", { name: "Move 2 Extras to Trash" }));
    const dialog = await screen.findByRole("dialog", {}, WAIT);
    fireEvent.click(within(dialog).getByRole("button", { name: "Move to Trash" }));
    await waitFor(
      () =>
        expect(bridge?.sent("captures_recycle")).toEqual([{ ids: ["one", "three"], keep: "two", via: "duplicates" }]),
      WAIT,
    );
    await waitFor(() => expect(document.querySelector(".duplicate-group")).toBeNull(), WAIT);
  });

  it("counts a file held under two names once and says which copy it is", async () => {
    const record: DuplicateGroupRecord = {
      ...group("h", ["one", "two", "three"]),
      members: [
        { id: "one", fileSize: 2_000_000, modifiedAt: 7 },
        { id: "two", fileSize: 2_000_000, modifiedAt: 7, sameFileAs: "one" },
        { id: "three", fileSize: 2_000_000, modifiedAt: 7 },
      ],
    };
    await showDuplicates([copy("one"), copy("two"), copy("three")], { groups: [record] });
    const set = await screen.findByRole("region", { name: "3 identical copies" }, WAIT);
    expect(within(set).getByText("2 MB could be freed")).toBeTruthy();
    expect(
      [...set.querySelectorAll(".duplicate-copy")].map(
        (copy) => copy.querySelector(".duplicate-same-file")?.textContent ?? null,
      ),
    ).toEqual([null, "The same file on disk as “one.png”, under another name", null]);
  });

  it("shows the empty state with the note when nothing is duplicated, and Check Again forces a check", async () => {
    await showDuplicates([copy("a")], { stats: { ...STATS, unreadable: 1 } });
    await screen.findByRole("heading", { name: "No duplicates found" }, WAIT);
    expect(
      screen.getByText(
        "Glimbra Pro compares the files themselves, so only exact copies count. Two captures of the same page are not duplicates. 1 capture could not be read right now.",
      ),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Check Again" }));
    await waitFor(() => expect(bridge?.sent("duplicates_check")).toContainEqual({ force: true }), WAIT);
  });
});
