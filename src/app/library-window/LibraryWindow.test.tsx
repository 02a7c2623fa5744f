import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CaptureMenuProps } from "../captures";
import type { NavigationReport } from "../frame";
import { LanguageRoot, setChoice } from "../i18n";
import type { Capture, ProjectRecord } from "../library";
import { captureFixture } from "../testing/captures";
import { installFakeBridge, type FakeBridge, type Handler } from "../testing/fakeBridge";
import { idleLibraryHandlers, snapshotOf } from "../testing/libraryBackEnd";
import { LibraryWindow } from ".";

const WAIT = { timeout: 10_000 };
const NOW = Date.now();
const DAY = 86_400_000;

function project(name: string): ProjectRecord {
  return { id: `p-${name}`, name, path: `/home/me/Glimbra/${name}`, captureCount: 0, createdAt: 1, modifiedAt: 1 };
}

function capture(id: string, fields: Partial<Capture> = {}): Capture {
  return captureFixture(id, { capturedAt: NOW - DAY, modifiedAt: 1, ...fields });
}

// Four captures, newest first: c0 … c3.
const CAPTURES = [0, 1, 2, 3].map((index) => capture(`c${index}`, { capturedAt: NOW - (index + 1) * 60_000 }));

function snapshot(captures: readonly Capture[], projects: ProjectRecord[], folderBytes: number | null = 2_345_678_901) {
  const base = snapshotOf(captures);
  return { ...base, result: { ...base.result, projects, folderBytes }, freeBytes: 51_000_000_000 };
}

// jsdom lays nothing out: the grid gets a fixed box so it renders its cards.
function isGrid(element: Element) {
  return element.classList.contains("capture-grid") || element.classList.contains("capture-list");
}

let bridge: FakeBridge | null = null;
let reports: NavigationReport[] = [];
let menus: CaptureMenuProps[] = [];
let under: Element | null = null;

function Menu(props: CaptureMenuProps) {
  menus.push(props);
  return (
    <div role="menu" data-testid="capture-menu">
      <button type="button" role="menuitem">
        Recycle
      </button>
    </div>
  );
}

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(function (this: HTMLElement) {
    return isGrid(this) ? 1000 : 0;
  });
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return isGrid(this) ? 600 : 0;
  });
  document.elementFromPoint = vi.fn(() => under);
  localStorage.clear();
  setChoice("en");
  reports = [];
  menus = [];
});

afterEach(() => {
  cleanup();
  bridge?.uninstall();
  bridge = null;
  under = null;
  vi.restoreAllMocks();
});

function mount({
  projects = [] as ProjectRecord[],
  captures = CAPTURES,
  handlers = {} as Record<string, Handler>,
} = {}) {
  bridge = installFakeBridge({
    ...idleLibraryHandlers(captures),
    library_snapshot: () => snapshot(captures, projects),
    ...handlers,
  });
  return render(
    <LanguageRoot>
      {() => <LibraryWindow captureMenu={Menu} onReport={(report) => reports.push(report)} />}
    </LanguageRoot>,
  );
}

const sidebar = () => screen.getByRole("navigation", { name: "Library" });
const rowTitled = (title: string) =>
  [...sidebar().querySelectorAll<HTMLElement>("[data-sidebar-row]")].find(
    (row) => row.querySelector(".sidebar-row-title")?.textContent === title,
  )!;
const card = (id: string) => document.querySelector<HTMLElement>(`.capture-card[data-capture-id="${id}"]`)!;

async function scanned() {
  await waitFor(() => expect(document.querySelectorAll(".capture-card")).toHaveLength(4), WAIT);
}

describe("sidebar", () => {
  it("shows counts and the storage summary only once the library has scanned", async () => {
    bridge = null;
    const held = installFakeBridge({
      ...idleLibraryHandlers(CAPTURES),
      library_snapshot: () => snapshot(CAPTURES, []),
    });
    bridge = held;
    const hold = held.hold("library_snapshot");
    render(<LanguageRoot>{() => <LibraryWindow />}</LanguageRoot>);
    await waitFor(() => expect(hold.pending).toBe(1), WAIT);
    expect(rowTitled("All Captures").textContent).not.toMatch(/\d/);
    expect(sidebar().textContent).toContain("Nothing indexed yet");
    act(() => hold.release(snapshot(CAPTURES, [project("Trips")])));
    await waitFor(() => expect(sidebar().textContent).toContain("4 captures indexed locally"), WAIT);
    expect(sidebar().textContent).toContain("2.35 GB in Glimbra");
    expect(sidebar().textContent).toContain("51 GB free on disk");
    expect(rowTitled("All Captures").textContent).toContain("4");
    expect(rowTitled("Recents").textContent).toContain("4");
    expect(rowTitled("Favorites").textContent).toContain("0");
    // Not connected: the Screenshots row shows no count rather than 0.
    expect(rowTitled("Screenshots").textContent).not.toMatch(/\d/);
  });

  it.each([
    [2, true],
    [3, false],
  ])("with %i projects the projects hint is shown: %s; once dismissed it stays away", async (count, shown) => {
    mount({ projects: ["A", "B", "C"].slice(0, count).map(project) });
    await scanned();
    const hint = () => sidebar().textContent?.includes("Folders inside Glimbra become projects automatically.");
    expect(hint()).toBe(shown);
    if (!shown) return;
    fireEvent.click(sidebar().querySelector(".sidebar-hint-dismiss")!);
    expect(hint()).toBe(false);
    expect(localStorage.getItem("projectsHintDismissed")).toBe("true");
  });

  it("walks the rows with Down and Up, and the view follows; Down on the last row stays", async () => {
    mount({ projects: [project("Trips")] });
    await scanned();
    const all = rowTitled("All Captures");
    all.focus();
    fireEvent.keyDown(all, { key: "ArrowDown" });
    expect(document.activeElement).toBe(rowTitled("Recents"));
    await waitFor(() => expect(document.querySelector("h1.section-title")?.textContent).toBe("Recents"), WAIT);
    const last = rowTitled("Trips");
    last.focus();
    fireEvent.keyDown(last, { key: "ArrowDown" });
    expect(document.activeElement).toBe(last);
    expect(document.querySelector("h1.section-title")?.textContent).toBe("Recents");
  });

  it("opens the project menu below its row from the keyboard, and the Screenshots menu by its connection", async () => {
    mount({ projects: [project("Trips")] });
    await scanned();
    fireEvent.keyDown(rowTitled("Trips"), { key: "F10", shiftKey: true });
    const projectMenu = await screen.findByRole("menu", { name: "Actions for Trips" }, WAIT);
    expect(
      within(projectMenu)
        .getAllByRole("menuitem")
        .map((item) => item.textContent),
    ).toEqual(["Edit Project…", "Show in File Manager", "Delete Project…"]);
    fireEvent.keyDown(projectMenu, { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("menu", { name: "Actions for Trips" })).toBeNull(), WAIT);
    fireEvent.keyDown(rowTitled("Screenshots"), { key: "ContextMenu" });
    const screenshotsMenu = await screen.findByRole("menu", { name: "Actions for Screenshots" }, WAIT);
    expect(
      within(screenshotsMenu)
        .getAllByRole("menuitem")
        .map((item) => item.textContent),
    ).toEqual(["Connect Screenshots Folder…"]);
  });

  it("lets a project that left shrink away, unclickable, and grows in one that arrived", async () => {
    let projects = [project("Alpha"), project("Beta")];
    mount({ handlers: { library_snapshot: () => snapshot(CAPTURES, projects) } });
    await scanned();
    // The phases last a fraction of a second: every state the rows pass through is noted as it happens.
    const seen = new Set<string>();
    const note = () => {
      for (const row of sidebar().querySelectorAll<HTMLElement>(".sidebar-project")) {
        const title = row.querySelector(".sidebar-row-title")?.textContent;
        seen.add(
          `${title} ${row.className.replace("sidebar-project ", "")}${row.hasAttribute("inert") ? " inert" : ""}`,
        );
      }
    };
    note();
    const observer = new MutationObserver(note);
    observer.observe(sidebar(), { subtree: true, childList: true, attributes: true });
    projects = [project("Alpha"), project("Gamma")];
    act(() => bridge!.emit("library-changed", null));
    await waitFor(() => expect(seen).toContain("Gamma is-steady"), WAIT);
    await waitFor(() => expect(rowTitled("Beta")).toBeUndefined(), WAIT);
    observer.disconnect();
    expect([...seen].sort()).toEqual([
      "Alpha is-steady",
      "Beta is-leaving inert",
      "Beta is-steady",
      "Gamma is-entering",
      "Gamma is-steady",
    ]);
  });

  it("moves two dragged cards onto a project row", async () => {
    mount({ projects: [project("Trips")], handlers: { captures_move: () => ({ moved: 2, failures: [] }) } });
    await scanned();
    fireEvent.pointerDown(card("c1"), { button: 0, pointerId: 1, clientX: 10, clientY: 10 });
    fireEvent.click(card("c1"));
    fireEvent.pointerDown(card("c2"), { button: 0, ctrlKey: true, pointerId: 1, clientX: 10, clientY: 10 });
    const target = rowTitled("Trips");
    under = target;
    fireEvent.pointerMove(window, { pointerId: 1, clientX: 60, clientY: 60, buttons: 1 });
    await waitFor(() => expect(target.closest("[data-drop]")?.getAttribute("data-drop")).toBe("project:Trips"), WAIT);
    fireEvent.pointerUp(window, { pointerId: 1, clientX: 60, clientY: 60 });
    await waitFor(() => expect(bridge!.calls.some((call) => call.cmd === "captures_move")).toBe(true), WAIT);
    const move = bridge!.calls.find((call) => call.cmd === "captures_move")!;
    expect(move.args).toMatchObject({ ids: ["c1", "c2"], project: "Trips", via: "drag" });
  });
});

describe("pointer selection and the capture menu", () => {
  it("narrows a selection to the pressed card on a click without a drag", async () => {
    mount();
    await scanned();
    fireEvent.keyDown(document.querySelector(".capture-grid")!, { key: "a", code: "KeyA", ctrlKey: true });
    await waitFor(() => expect(document.querySelectorAll(".capture-card.is-selected")).toHaveLength(4), WAIT);
    fireEvent.pointerDown(card("c2"), { button: 0 });
    expect(document.querySelectorAll(".capture-card.is-selected")).toHaveLength(4);
    fireEvent.click(card("c2"));
    await waitFor(() => expect(document.querySelectorAll(".capture-card.is-selected")).toHaveLength(1), WAIT);
    expect(card("c2").classList.contains("is-selected")).toBe(true);
  });

  it.each([
    ["an unselected card selects it alone", "c3", ["c3"]],
    ["a selected card keeps the selection", "c1", ["c0", "c1"]],
  ])("a right click on %s before the menu opens in display order", async (_case, target, selected) => {
    mount();
    await scanned();
    fireEvent.pointerDown(card("c0"), { button: 0 });
    fireEvent.click(card("c0"));
    fireEvent.pointerDown(card("c1"), { button: 0, ctrlKey: true });
    fireEvent.pointerDown(card(target), { button: 2 });
    fireEvent.contextMenu(card(target), { clientX: 30, clientY: 40 });
    await screen.findByTestId("capture-menu", {}, WAIT);
    const selectedIds = [...document.querySelectorAll<HTMLElement>(".capture-card.is-selected")].map(
      (element) => element.dataset.captureId,
    );
    expect(selectedIds).toEqual(selected);
    expect(menus.at(-1)).toMatchObject({ captureId: target, order: ["c0", "c1", "c2", "c3"], at: { x: 30, y: 40 } });
    // Pressing an item of the menu, which sits inside the grid, leaves the selection the menu acts on.
    fireEvent.pointerDown(screen.getByRole("menuitem"), { button: 0 });
    expect(document.querySelectorAll(".capture-card.is-selected")).toHaveLength(selected.length);
    fireEvent.pointerDown(document.querySelector(".capture-canvas")!, { button: 0 });
    await waitFor(() => expect(document.querySelectorAll(".capture-card.is-selected")).toHaveLength(0), WAIT);
  });
});

describe("usage statistics", () => {
  it("reports the chip, sort and view mode changes in snake case", async () => {
    mount();
    await scanned();
    fireEvent.click(document.querySelector("[data-chip='selectedArea']")!);
    fireEvent.click(document.querySelector("[data-chip='selectedArea']")!);
    fireEvent.change(screen.getByRole("combobox", { name: /^Sort by/ }), { target: { value: "lastViewed" } });
    fireEvent.click(screen.getByRole("button", { name: "Show as Large Grid" }));
    const changes = () => reports.filter((report) => report.event === "view_changed");
    expect(changes()).toEqual([
      { event: "view_changed", control: "filter", value: "selected_area" },
      { event: "view_changed", control: "sort", value: "last_viewed" },
      { event: "view_changed", control: "view_mode", value: "large_grid" },
    ]);
  });

  it("hands the window context to statistics at first and again whenever one of its values changes", async () => {
    localStorage.setItem("sortOrder", "sideways");
    localStorage.setItem("showInspector", "false");
    mount({ handlers: { analytics_context: () => null } });
    await scanned();
    const contexts = () => bridge!.sent("analytics_context").map((call) => call.context);
    const base = { locale: "en", language: "en", viewMode: "grid", sort: "newest", inspector: false };
    expect(contexts()).toEqual([base]);
    fireEvent.change(screen.getByRole("combobox", { name: /^Sort by/ }), { target: { value: "lastViewed" } });
    fireEvent.click(screen.getByRole("button", { name: "Show as Large Grid" }));
    fireEvent.keyDown(window, { key: "i", code: "KeyI", ctrlKey: true, altKey: true });
    act(() => setChoice("pt-BR"));
    await waitFor(() => expect(contexts()).toHaveLength(5), WAIT);
    expect(contexts().slice(1)).toEqual([
      { ...base, sort: "last_viewed" },
      { ...base, sort: "last_viewed", viewMode: "large_grid" },
      { ...base, sort: "last_viewed", viewMode: "large_grid", inspector: true },
      { locale: "pt-BR", language: "pt_br", sort: "last_viewed", viewMode: "large_grid", inspector: true },
    ]);
  });
});
