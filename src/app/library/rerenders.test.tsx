import { act, cleanup, render, waitFor } from "@testing-library/react";
import { Profiler, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { thumbUrl } from "../bridge";
import { CaptureGrid } from "../captures";
import { DragProvider } from "../drag";
import { NavigationProvider, useNavigation, useSearchText, type Navigation } from "../frame";
import { LanguageRoot, setChoice } from "../i18n";
import { captureFixture } from "../testing/captures";
import type { FakeBridge } from "../testing/fakeBridge";
import { libraryBackEnd } from "../testing/libraryBackEnd";
import { useWholeLibrary, type WholeLibrary } from "../testing/wholeLibrary";
import { LibraryProvider, useLibraryActions, useLibraryIndex } from ".";

// Every card draws its thumbnail, and the thumbnail asks for its address while it renders: the addresses asked for
// name the cards that rendered.
vi.mock("../bridge", async (importOriginal) => {
  const bridge = await importOriginal<typeof import("../bridge")>();
  return { ...bridge, thumbUrl: vi.fn(bridge.thumbUrl) };
});

const WAIT = { timeout: 10_000 };
const IDS = ["c1", "c2", "c3", "c4", "c5", "c6"];
const BOX = { width: 1000, height: 600 };

function NavigationReader({ seen }: { seen: { navigation: Navigation | null } }) {
  seen.navigation = useNavigation();
  return null;
}

function ActionsReader() {
  useLibraryActions();
  return null;
}

function LibraryGrid() {
  const { index } = useLibraryIndex();
  return <CaptureGrid captures={index.captures} />;
}

function Window({ children }: { children: ReactNode }) {
  return (
    <LanguageRoot>
      {() => (
        <NavigationProvider>
          <LibraryProvider>
            <DragProvider>{children}</DragProvider>
          </LibraryProvider>
        </NavigationProvider>
      )}
    </LanguageRoot>
  );
}

let bridge: FakeBridge | null = null;
beforeEach(() => {
  const isGrid = (element: HTMLElement) => element.classList.contains("capture-grid");
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(function (this: HTMLElement) {
    return isGrid(this) ? BOX.width : 0;
  });
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return isGrid(this) ? BOX.height : 0;
  });
  setChoice("en");
});
afterEach(() => {
  cleanup();
  bridge?.uninstall();
  bridge = null;
  vi.restoreAllMocks();
});

/** The window with the grid drawn and every thumbnail armed; the counts of renders start from there. */
async function mounted() {
  const seen: { hub: WholeLibrary | null; navigation: Navigation | null; search: string } = {
    hub: null,
    navigation: null,
    search: "",
  };
  const renders = { actions: 0, grid: 0, navigation: 0 };
  function Probe() {
    seen.hub = useWholeLibrary();
    seen.search = useSearchText();
    return null;
  }
  bridge = libraryBackEnd(IDS.map((id, index) => captureFixture(id, { capturedAt: 1_000 - index, modifiedAt: 1 })));
  const view = render(
    <Window>
      <Probe />
      <Profiler id="actions" onRender={() => (renders.actions += 1)}>
        <ActionsReader />
      </Profiler>
      <Profiler id="grid" onRender={() => (renders.grid += 1)}>
        <LibraryGrid />
      </Profiler>
      <Profiler id="navigation" onRender={() => (renders.navigation += 1)}>
        <NavigationReader seen={seen} />
      </Profiler>
    </Window>,
  );
  await waitFor(() => expect(view.container.querySelectorAll(".capture-card img")).toHaveLength(IDS.length), WAIT);
  renders.actions = 0;
  renders.grid = 0;
  renders.navigation = 0;
  vi.mocked(thumbUrl).mockClear();
  return { hub: () => seen.hub as WholeLibrary, navigation: () => seen.navigation as Navigation, seen, renders };
}

/** The cards that rendered since the last look. */
function cardsDrawn(): string[] {
  const ids = vi.mocked(thumbUrl).mock.calls.map(([id]) => id);
  vi.mocked(thumbUrl).mockClear();
  return [...new Set(ids)].sort();
}

describe("what re-renders", () => {
  const untouched: [string, (library: WholeLibrary) => void, (library: WholeLibrary) => unknown, unknown][] = [
    ["the error slot", (library) => library.showMessage("Disk full"), (library) => library.errorMessage, "Disk full"],
    ["the rename target", (library) => library.beginRename("c2"), (library) => library.rename?.id, "c2"],
    ["the recycle targets", (library) => library.beginRecycle(["c3"]), (library) => library.recycle.ids, ["c3"]],
    [
      "the collection editor",
      (library) => library.beginNewCollection(["c1"]),
      (library) => library.collectionEditor?.mode,
      "create",
    ],
    ["the rule editor", (library) => library.beginCreateRule(), (library) => library.ruleEditor, { rule: null }],
  ];

  it.each(untouched)(
    "changing %s re-renders neither a reader of actions nor the grid",
    async (_, change, read, shown) => {
      const { hub, renders } = await mounted();
      act(() => change(hub()));
      expect(read(hub())).toEqual(shown);
      expect(renders).toEqual({ actions: 0, grid: 0, navigation: 0 });
      expect(cardsDrawn()).toEqual([]);
    },
  );

  it("a letter typed in the search field re-renders neither the grid nor a reader of the navigation", async () => {
    const { navigation, seen, renders } = await mounted();
    act(() => navigation().setSearchText("s"));
    expect(seen.search).toBe("s");
    expect(renders).toEqual({ actions: 0, grid: 0, navigation: 0 });
    expect(cardsDrawn()).toEqual([]);
  });

  it("redraws only the cards whose selection changed, and never the reader of actions", async () => {
    const { hub, renders } = await mounted();
    act(() => hub().select("c2"));
    expect(renders.grid).toBeGreaterThan(0);
    expect(cardsDrawn()).toEqual(["c2"]);
    act(() => hub().select("c4"));
    expect(cardsDrawn()).toEqual(["c2", "c4"]);
    act(() => hub().setSelection({ ids: new Set(["c4", "c5"]), primary: "c4" }));
    expect(cardsDrawn()).toEqual(["c5"]);
    expect(renders.actions).toBe(0);
  });

  it("redraws only the starred card", async () => {
    const { hub, renders } = await mounted();
    act(() => hub().toggleFavorite("c3"));
    await waitFor(() => expect(hub().metadata.c3?.isFavorite).toBe(true), WAIT);
    expect(cardsDrawn()).toEqual(["c3"]);
    act(() => hub().toggleFavorite("c3"));
    expect(cardsDrawn()).toEqual(["c3"]);
    expect(renders.actions).toBe(0);
  });
});
