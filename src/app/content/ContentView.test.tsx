import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DragProvider } from "../drag";
import { NavigationProvider, useNavigation, type Navigation } from "../frame";
import { LanguageRoot, setChoice } from "../i18n";
import { LibraryProvider, type Capture } from "../library";
import { captureFixture } from "../testing/captures";
import { installFakeBridge, type FakeBridge, type Handler } from "../testing/fakeBridge";
import { idleLibraryHandlers, snapshotOf } from "../testing/libraryBackEnd";
import { ContentColumn, ContentScreensSlot, type ContentScreens } from ".";
import { listSlotCount } from "../captures/geometry";
import { useWholeLibrary, type WholeLibrary } from "../testing/wholeLibrary";

const WAIT = { timeout: 10_000 };
const DAY = 86_400_000;
const NOW = Date.now();

function capture(id: string, fields: Partial<Capture> = {}): Capture {
  return captureFixture(id, { capturedAt: NOW - DAY, modifiedAt: 1, ...fields });
}

const snapshot = snapshotOf;

function backEnd(captures: Capture[], overrides: Record<string, Handler> = {}): FakeBridge {
  return installFakeBridge({ ...idleLibraryHandlers(captures), ...overrides });
}

let hub: WholeLibrary;
let navigation: Navigation;
function Probe() {
  hub = useWholeLibrary();
  navigation = useNavigation();
  return null;
}

// jsdom lays nothing out: the grid and list get a fixed box so they render their cards.
const BOX = { width: 1000, height: 600 };
function isCaptureContainer(element: Element) {
  return element.classList.contains("capture-grid") || element.classList.contains("capture-list");
}

let bridge: FakeBridge | null = null;
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(function (this: HTMLElement) {
    return isCaptureContainer(this) ? BOX.width : 0;
  });
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return isCaptureContainer(this) ? BOX.height : 0;
  });
  localStorage.clear();
  setChoice("en");
});
afterEach(() => {
  cleanup();
  bridge?.uninstall();
  bridge = null;
  vi.restoreAllMocks();
});

function mount(captures: Capture[], overrides: Record<string, Handler> = {}) {
  bridge = backEnd(captures, overrides);
  return renderWindow();
}

function renderWindow(screens: ContentScreens = {}) {
  return render(
    <LanguageRoot>
      {() => (
        <NavigationProvider>
          <LibraryProvider>
            <DragProvider>
              <ContentScreensSlot.Provider value={screens}>
                <Probe />
                <ContentColumn />
              </ContentScreensSlot.Provider>
            </DragProvider>
          </LibraryProvider>
        </NavigationProvider>
      )}
    </LanguageRoot>,
  );
}

function bodyState(container: HTMLElement) {
  return container.querySelector("[data-body-state]")?.getAttribute("data-body-state");
}

function gridIds(container: HTMLElement): string[] {
  return [...container.querySelectorAll<HTMLElement>(".capture-card")].map((card) => card.dataset.captureId ?? "");
}

describe("the body of a capture view", () => {
  it("waits while indexing, then shows the grid with every capture", async () => {
    bridge = backEnd([]);
    const held = bridge.hold("library_snapshot");
    const { container } = renderWindow();
    await waitFor(() => expect(bodyState(container)).toBe("indexing"), WAIT);
    await waitFor(() => expect(held.pending).toBe(1), WAIT);
    act(() => held.release(snapshot([capture("a"), capture("b", { capturedAt: NOW })])));
    await waitFor(() => expect(bodyState(container)).toBe("content:grid"), WAIT);
    expect(gridIds(container)).toEqual(["b", "a"]);
  });

  it("shows why the library could not be opened instead of indexing for ever", async () => {
    const { container } = mount([], {
      library_open: () => {
        throw new Error("Choose a Glimbra folder first.");
      },
    });
    await waitFor(() => expect(bodyState(container)).toBe("failed"), WAIT);
    expect(screen.getByText("Choose a Glimbra folder first.")).toBeTruthy();
  });

  it.each([
    ["a search that matches nothing", "noResults"],
    ["a chip that removes everything", "filtered"],
    ["an empty view", "empty"],
    ["Screenshots before they are connected", "intro"],
  ])("names %s as %s", async (_situation, state) => {
    const { container } = mount([capture("a"), capture("b", { format: "jpeg" })]);
    await waitFor(() => expect(bodyState(container)).toBe("content:grid"), WAIT);
    act(() => {
      if (state === "noResults") navigation.setSearchText("zzz");
      if (state === "empty") navigation.navigate({ kind: "favorites" });
      if (state === "intro") navigation.navigate({ kind: "screenshots" });
    });
    if (state === "filtered") {
      act(() => navigation.setSearchText("b"));
      await waitFor(() => expect(gridIds(container)).toEqual(["b"]), WAIT);
      fireEvent.click(container.querySelector("[data-chip='png']")!);
    }
    await waitFor(() => expect(bodyState(container)).toBe(state), WAIT);
    if (state === "filtered") {
      fireEvent.click(screen.getByText("Show All"));
      await waitFor(() => expect(gridIds(container)).toEqual(["b"]), WAIT);
    }
  });

  it("counts the chips over the searched list and narrows the grid by the chosen chip", async () => {
    const { container } = mount([
      capture("shot-1"),
      capture("shot-2", { format: "jpeg" }),
      capture("doc", { format: "pdf" }),
    ]);
    await waitFor(() => expect(gridIds(container)).toHaveLength(3), WAIT);
    act(() => navigation.setSearchText("shot"));
    await waitFor(() => expect(gridIds(container)).toHaveLength(2), WAIT);
    const chips = [...container.querySelectorAll<HTMLElement>("[data-chip]")].map((chip) => [
      chip.dataset.chip,
      chip.querySelector(".filter-chip-count")?.textContent,
    ]);
    expect(chips).toEqual([
      ["all", "2"],
      ["desktop", "0"],
      ["mobile", "0"],
      ["selectedArea", "0"],
      ["png", "1"],
      ["jpg", "1"],
    ]);
    fireEvent.click(container.querySelector("[data-chip='jpg']")!);
    await waitFor(() => expect(gridIds(container)).toEqual(["shot-2"]), WAIT);
  });

  it("refreshes a connected Screenshots view at once and every 60 seconds while it is shown", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const connected = {
        status: "connected",
        path: "/p",
        friendlyPath: "p",
        revision: 1,
        hasScanned: true,
        captures: [],
      };
      const { container } = mount([], {
        screenshots_open: () => connected,
        screenshots_refresh: () => connected,
        screenshots_state: () => connected,
      });
      await waitFor(() => expect(hub.screenshots.hasOpened).toBe(true), WAIT);
      act(() => navigation.navigate({ kind: "screenshots" }));
      await waitFor(() => expect(bodyState(container)).toBe("nothing"), WAIT);
      const refreshes = () =>
        bridge!.calls.filter((call) => call.cmd.startsWith("screenshots_") && call.cmd !== "screenshots_open").length;
      await waitFor(() => expect(refreshes()).toBe(1), WAIT);
      await act(async () => vi.advanceTimersByTimeAsync(60_000));
      await waitFor(() => expect(refreshes()).toBe(2), WAIT);
      act(() => navigation.navigate({ kind: "allCaptures" }));
      await act(async () => vi.advanceTimersByTimeAsync(120_000));
      expect(refreshes()).toBe(2);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("the Duplicates screen", () => {
  it("shows the duplicates view under a header whose button compares again, and is disabled while a check runs", async () => {
    const checking = { groups: [], isChecking: true, hasChecked: false, stats: {} };
    bridge = backEnd([capture("a")], { duplicates_check: () => null, duplicates_state: () => checking });
    const { container } = renderWindow({ duplicatesView: () => <p>groups of identical captures</p> });
    act(() => navigation.navigate({ kind: "smart", section: "duplicates" }));
    await waitFor(() => expect(bodyState(container)).toBe("duplicates"), WAIT);
    expect(screen.getByText("groups of identical captures")).toBeTruthy();
    const button = screen.getByRole("button", { name: "Compare your captures again" });
    fireEvent.click(button);
    await waitFor(
      () => expect(bridge!.calls.find((call) => call.cmd === "duplicates_check")?.args).toEqual({ force: true }),
      WAIT,
    );
    act(() => bridge!.emit("duplicates-changed", null));
    await waitFor(() => expect(button.getAttribute("aria-disabled")).toBe("true"), WAIT);
    fireEvent.click(button);
    expect(bridge!.calls.filter((call) => call.cmd === "duplicates_check")).toHaveLength(1);
  });
});

function manyCaptures(count: number): Capture[] {
  return Array.from({ length: count }, (_, index) =>
    capture(`c${String(index).padStart(5, "0")}`, { capturedAt: NOW - index * 1000 }),
  );
}

describe("thumbnails of reused list rows", () => {
  // A row element that takes another capture asks for its thumbnail only once it has stayed a moment, as a new row
  // would: a fast scroll asks for none. The rows that stay keep the image they show.
  it("waits before asking for the new capture's thumbnail and keeps the others", async () => {
    localStorage.setItem("viewMode", "list");
    const { container } = mount(manyCaptures(200));
    const image = (row: Element) => row.querySelector("img");
    const rows = () => [...container.querySelectorAll<HTMLElement>(".capture-row")];
    await waitFor(() => expect(rows().filter(image)).toHaveLength(34), WAIT);
    const before = new Map(rows().map((row) => [row.dataset.captureId, image(row)]));
    const element = container.querySelector<HTMLElement>(".capture-list")!;
    element.scrollTop = 40 * 9;
    fireEvent.scroll(element);
    const [arrived] = rows().filter((row) => !before.has(row.dataset.captureId));
    expect(image(arrived)).toBeNull();
    expect(
      rows().filter((row) => image(row) !== null && image(row) === before.get(row.dataset.captureId)),
    ).toHaveLength(33);
    await waitFor(() => expect(image(arrived)?.getAttribute("src")).toContain(arrived.dataset.captureId), WAIT);
  });
});

describe("keyboard in the grid (4 columns of 10 captures)", () => {
  async function grid() {
    const view = mount(manyCaptures(10));
    await waitFor(() => expect(gridIds(view.container)).toHaveLength(10), WAIT);
    return view.container.querySelector<HTMLElement>(".capture-grid")!;
  }
  const id = (index: number) => `c${String(index).padStart(5, "0")}`;

  it.each([
    ["ArrowDown", null, 0],
    ["ArrowRight", null, 0],
    ["End", 2, 9],
    ["Home", 7, 0],
    ["ArrowDown", 1, 5],
    ["ArrowDown", 8, 8],
    ["ArrowUp", 2, 2],
    ["ArrowRight", 3, 4],
    ["ArrowLeft", 0, 0],
  ] as const)("%s from %s selects %i alone, never wrapping", async (key, from, to) => {
    const element = await grid();
    if (from !== null) act(() => hub.select(id(from)));
    fireEvent.keyDown(element, { key, shiftKey: key === "ArrowDown" });
    await waitFor(() => expect([...hub.selection.ids]).toEqual([id(to)]), WAIT);
    expect(element.getAttribute("aria-activedescendant")).toBe(`capture-${id(to)}`);
  });

  it("selects everything with Ctrl and the A key in any layout, and Escape clears it", async () => {
    const element = await grid();
    fireEvent.keyDown(element, { key: "ф", code: "KeyA", ctrlKey: true });
    await waitFor(() => expect(hub.selection.ids.size).toBe(10), WAIT);
    fireEvent.keyDown(element, { key: "Escape" });
    await waitFor(() => expect(hub.selection.ids.size).toBe(0), WAIT);
  });

  it("asks to recycle the selected captures in display order with Delete", async () => {
    const element = await grid();
    act(() => hub.setSelection({ ids: new Set([id(3), id(1)]), primary: id(3) }));
    fireEvent.keyDown(element, { key: "Delete" });
    await waitFor(() => expect(hub.recycle.ids).toEqual([id(1), id(3)]), WAIT);
    expect(hub.recycle.via).toBe("keyboard");
  });

  it("leaves keys from elements inside the grid alone", async () => {
    const element = await grid();
    const card = element.querySelector<HTMLElement>(".capture-card")!;
    fireEvent.keyDown(card, { key: "ArrowDown" });
    expect(hub.selection.ids.size).toBe(0);
  });
});

describe("virtualisation", () => {
  // The rows for a new scroll position are in the page when the scroll event returns, before the browser paints
  // that position: a render left for later shows a blank view while the wheel turns.
  it("keeps only the rows in view and two on either side in the grid, following the scroll in the same frame", async () => {
    const { container } = mount(manyCaptures(5000));
    await waitFor(() => expect(gridIds(container).length).toBeGreaterThan(0), WAIT);
    // 4 columns, rows about 243 px apart: a 600 px window shows at most 4 rows, plus 2 on each side.
    expect(gridIds(container).length).toBeLessThanOrEqual(8 * 4);
    const element = container.querySelector<HTMLElement>(".capture-grid")!;
    element.scrollTop = 243 * 600;
    fireEvent.scroll(element);
    expect(gridIds(container)).toContain("c02400");
    expect(gridIds(container)).not.toContain("c00000");
    expect(gridIds(container).length).toBeLessThanOrEqual(9 * 4);
  });

  // The row elements are built once for the window's slots and then handed from the rows that leave to the rows that
  // come in; a row that stays keeps its element (and its thumbnail).
  it("keeps the rows in view and eight beyond each edge in the list, reusing the row elements as it scrolls", async () => {
    localStorage.setItem("viewMode", "list");
    const { container } = mount(manyCaptures(5000));
    await waitFor(() => expect(bodyState(container)).toBe("content:list"), WAIT);
    // 600 px: 34 row elements, for 15 rows in view (16 part-way) and eight beyond each edge.
    await waitFor(() => expect(container.querySelectorAll(".capture-row").length).toBe(34), WAIT);
    const element = container.querySelector<HTMLElement>(".capture-list")!;
    const rows = () => [...container.querySelectorAll<HTMLElement>(".capture-row")];
    const rowIndexes = () => rows().map((row) => Number(row.getAttribute("aria-rowindex")));
    const span = (first: number, last: number) => Array.from({ length: last - first + 1 }, (_, at) => first + at + 2);
    const scrollTo = (top: number) => {
      element.scrollTop = top;
      fireEvent.scroll(element);
    };
    scrollTo(40 * 1000);
    expect(rowIndexes().sort((a, b) => a - b)).toEqual(span(992, 1025));

    const shown = new Map(rows().map((row) => [row.dataset.captureId, row]));
    scrollTo(40 * 1001);
    expect(rowIndexes().sort((a, b) => a - b)).toEqual(span(993, 1026));
    expect(rows().filter((row) => shown.get(row.dataset.captureId) === row)).toHaveLength(33);

    const built = new Set(rows());
    for (let top = 0; top < 40 * 5000; top += 40 * 37) {
      scrollTo(top);
      for (const row of rows()) built.add(row);
    }
    expect(built.size).toBe(listSlotCount(600));
    for (const row of rows()) {
      const index = Number(row.getAttribute("aria-rowindex")) - 2;
      expect(row.classList.contains("is-alternate")).toBe(index % 2 === 1);
      expect(row.style.transform).toBe(`translateY(${index * 40}px)`);
    }
  });
});
