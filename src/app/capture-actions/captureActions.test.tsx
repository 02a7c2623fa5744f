import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { nativeText, setChoice } from "../i18n";
import type { Capture, Collection, ProjectRecord } from "../library";
import { captureFixture } from "../testing/captures";
import type { FakeBridge, Handler } from "../testing/fakeBridge";
import { connectedScreenshots, libraryBackEnd, snapshotOf } from "../testing/libraryBackEnd";
import { WAIT, renderLibrary, type Harness } from "../testing/libraryHarness";
import { CaptureMenu, LibraryDialogHost } from ".";

const ORDER = ["a", "b", "c", "s"];
const CAPTURES: Capture[] = [
  captureFixture("a", { projectName: "Work", path: "/home/me/Glimbra/Work/a.png", capturedAt: 4 }),
  captureFixture("b", { capturedAt: 3 }),
  captureFixture("c", { capturedAt: 2 }),
];
const SCREENSHOT = captureFixture("s", { path: "/home/me/Pictures/Screenshots/s.png", capturedAt: 1 });
const PROJECTS: ProjectRecord[] = [
  { id: "p1", name: "Work", path: "/home/me/Glimbra/Work", createdAt: 0, modifiedAt: 0 },
  { id: "p2", name: "Home", path: "/home/me/Glimbra/Home", createdAt: 0, modifiedAt: 0 },
];
const TRIPS: Collection = {
  id: "c1",
  name: "Trips",
  icon: "folder",
  color: "blue",
  createdAt: 0,
  members: [{ captureId: "a", addedAt: 0 }],
};

let bridge: FakeBridge;
let openMenu: (id: string) => void;

function MenuOwner() {
  const [id, setId] = useState<string | null>(null);
  openMenu = (next) => setId(next);
  return id ? <CaptureMenu captureId={id} order={ORDER} at={{ x: 10, y: 10 }} onClose={() => setId(null)} /> : null;
}

async function setUp(overrides: Record<string, Handler> = {}): Promise<Harness> {
  bridge = libraryBackEnd(CAPTURES, {
    library_snapshot: () => snapshotOf(CAPTURES, 1, PROJECTS),
    metadata_all: () => ({ a: { isFavorite: true, tags: [], notes: "", sourceURL: "", viewport: "" } }),
    collections_all: () => [TRIPS],
    screenshots_open: () => connectedScreenshots([SCREENSHOT]),
    metadata_set_many: () => null,
    captures_move: () => ({ moved: 1, failures: [] }),
    captures_recycle: (args) => ({ recycled: args.ids, failures: [] }),
    collection_add: () => null,
    collection_remove: () => null,
    capture_open: () => null,
    ...overrides,
  });
  const harness = await renderLibrary(
    <>
      <MenuOwner />
      <LibraryDialogHost />
    </>,
  );
  await waitFor(() => expect(harness.hub().library.collections[0]?.captureIds).toEqual(["a"]), WAIT);
  return harness;
}

function select(harness: Harness, ids: string[]) {
  act(() => harness.hub().setSelection({ ids: new Set(ids), primary: ids[0] }));
}

function menuOn(id: string) {
  act(() => openMenu(id));
  return screen.getByRole("menu");
}

function menuItems(menu: HTMLElement): HTMLButtonElement[] {
  return [...menu.querySelectorAll<HTMLButtonElement>(":scope > .menu-item")];
}

function items(menu: HTMLElement) {
  return menuItems(menu).map((item) => `${item.textContent}${item.disabled ? " (disabled)" : ""}`);
}

function choose(menu: HTMLElement, name: string) {
  const item = menuItems(menu).find((candidate) => candidate.textContent === name);
  if (!item) throw new Error(`no item ${name} in ${items(menu).join(", ")}`);
  fireEvent.click(item);
}

beforeEach(() => setChoice("en"));
afterEach(() => {
  cleanup();
  bridge.uninstall();
  vi.unstubAllGlobals();
});

describe("CaptureMenu", () => {
  it.each([
    {
      name: "one capture, a favourite in a project",
      selected: ["a"],
      on: "a",
      label: "Actions for a",
      expected: [
        "Open",
        "Show in File Manager",
        "Remove from Favorites",
        "Add Tag…",
        "Rename…",
        "Move to Project",
        "Add to Collection",
        "Copy File Path",
        "Move to Trash…",
      ],
    },
    {
      name: "one of three selected captures",
      selected: ["c", "a", "b"],
      on: "b",
      label: "Actions for 3 captures",
      expected: [
        "Open",
        "Show in File Manager",
        "Add 3 Captures to Favorites",
        "Add Tag to 3 Captures…",
        "Rename… (disabled)",
        "Move 3 Captures to Project",
        "Add 3 Captures to Collection",
        "Copy File Path",
        "Move 3 Captures to Trash…",
      ],
    },
    {
      name: "a capture outside the selection",
      selected: ["a", "b"],
      on: "c",
      label: "Actions for c",
      expected: [
        "Open",
        "Show in File Manager",
        "Add to Favorites",
        "Add Tag…",
        "Rename…",
        "Move to Project",
        "Add to Collection",
        "Copy File Path",
        "Move to Trash…",
      ],
    },
  ])("lists its items for $name", async ({ selected, on, label, expected }) => {
    const harness = await setUp();
    select(harness, selected);
    const menu = menuOn(on);
    expect(menu.getAttribute("aria-label")).toBe(label);
    expect(items(menu)).toEqual(expected);
  });

  it("opens and copies the capture under the pointer, and acts on every selected one otherwise", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    const harness = await setUp();
    select(harness, ["c", "b"]);
    choose(menuOn("b"), "Open");
    await waitFor(() => expect(bridge.sent("capture_open")).toEqual([{ id: "b" }]), WAIT);
    choose(menuOn("b"), "Copy File Path");
    expect(writeText).toHaveBeenCalledWith("/home/me/Glimbra/b.png");
    // b and c are not favourites: both become favourites, in display order.
    choose(menuOn("c"), "Add 2 Captures to Favorites");
    await waitFor(() => expect(bridge.sent("metadata_set_many")).toHaveLength(1), WAIT);
    const [{ entries, via }] = bridge.sent("metadata_set_many") as {
      entries: [string, { isFavorite: boolean }][];
      via: string;
    }[];
    expect(entries.map(([id, record]) => [id, record.isFavorite])).toEqual([
      ["b", true],
      ["c", true],
    ]);
    expect(via).toBe("menu");
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it.each([
    {
      name: "a capture in Work",
      selected: ["a"],
      on: "a",
      expected: ["Home", "Work (disabled)", "Glimbra Folder (No Project)", "New Project…"],
    },
    {
      name: "a capture with no project",
      selected: ["b"],
      on: "b",
      expected: ["Home", "Work", "Glimbra Folder (No Project) (disabled)", "New Project…"],
    },
    {
      name: "a Screenshots capture",
      selected: ["s"],
      on: "s",
      expected: ["Home", "Work", "Glimbra Folder (No Project)", "New Project…"],
    },
    {
      name: "several captures",
      selected: ["a", "b"],
      on: "a",
      expected: ["Home", "Work", "Glimbra Folder (No Project)", "New Project… (disabled)"],
    },
  ])("offers the projects for $name", async ({ selected, on, expected }) => {
    const harness = await setUp();
    select(harness, selected);
    const menu = menuOn(on);
    choose(menu, selected.length > 1 ? `Move ${selected.length} Captures to Project` : "Move to Project");
    expect(items(screen.getAllByRole("menu")[1])).toEqual(expected);
  });

  it("moves the targets to the chosen project", async () => {
    const harness = await setUp();
    select(harness, ["b", "a"]);
    choose(menuOn("a"), "Move 2 Captures to Project");
    choose(screen.getAllByRole("menu")[1], "Home");
    await waitFor(
      () => expect(bridge.sent("captures_move")).toEqual([{ ids: ["a", "b"], project: "Home", via: "menu" }]),
      WAIT,
    );
  });

  it("ticks a collection that holds every target and toggles membership from it", async () => {
    const harness = await setUp();
    select(harness, ["a"]);
    choose(menuOn("a"), "Add to Collection");
    const submenu = screen.getAllByRole("menu")[1];
    expect(within(submenu).getByRole("menuitemcheckbox", { name: "Trips" }).getAttribute("aria-checked")).toBe("true");
    choose(submenu, "Trips");
    await waitFor(
      () => expect(bridge.sent("collection_remove")).toEqual([{ id: "c1", captureIds: ["a"], via: "menu" }]),
      WAIT,
    );

    select(harness, ["a", "b"]);
    choose(menuOn("b"), "Add 2 Captures to Collection");
    choose(screen.getAllByRole("menu")[1], "Trips");
    await waitFor(
      () => expect(bridge.sent("collection_add")).toEqual([{ id: "c1", captureIds: ["a", "b"], via: "menu" }]),
      WAIT,
    );
  });

  it("offers removal from a collection only inside that collection's view", async () => {
    const harness = await setUp();
    select(harness, ["a"]);
    expect(items(menuOn("a"))).not.toContain("Remove from Collection");
    fireEvent.keyDown(screen.getByRole("menu"), { key: "Escape" });
    act(() => harness.navigation().navigate({ kind: "collection", id: "c1" }));
    choose(menuOn("a"), "Remove from Collection");
    await waitFor(
      () => expect(bridge.sent("collection_remove")).toEqual([{ id: "c1", captureIds: ["a"], via: "menu" }]),
      WAIT,
    );
    act(() => harness.navigation().navigate({ kind: "collection", id: "gone" }));
    expect(items(menuOn("a"))).not.toContain("Remove from Collection");
  });
});

describe("capture dialogs", () => {
  it("recycles the targets only after the confirmation, named by the file with its extension for one", async () => {
    const harness = await setUp();
    select(harness, ["b"]);
    choose(menuOn("b"), "Move to Trash…");
    let dialog = await screen.findByRole("dialog", { name: "Move “b.png” to the Trash?" });
    fireEvent.keyDown(dialog, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();

    select(harness, ["b", "c"]);
    choose(menuOn("c"), "Move 2 Captures to Trash…");
    dialog = await screen.findByRole("dialog", { name: "Move 2 captures to the Trash?" });
    const confirm = within(dialog).getByRole("button", { name: "Move to Trash" });
    expect(document.activeElement).toBe(confirm);
    expect(bridge.sent("captures_recycle")).toEqual([]);
    fireEvent.click(confirm);
    expect(screen.queryByRole("dialog")).toBeNull();
    await waitFor(
      () => expect(bridge.sent("captures_recycle")).toEqual([{ ids: ["b", "c"], keep: null, via: "menu" }]),
      WAIT,
    );
    await waitFor(() => expect(harness.hub().captureById.has("b")).toBe(false), WAIT);
  });

  it("keeps a refused rename inside the dialog with the field focused, and closes on success", async () => {
    let refuse = true;
    const harness = await setUp({
      capture_rename: () => {
        if (refuse) throw new Error("A file with that name already exists.");
        return null;
      },
    });
    select(harness, ["b"]);
    choose(menuOn("b"), "Rename…");
    const dialog = await screen.findByRole("dialog", { name: "Rename Capture" });
    const field = within(dialog).getByRole("textbox", { name: "Name" }) as HTMLInputElement;
    expect(field.value).toBe("b");
    fireEvent.change(field, { target: { value: "c" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Rename" }));
    const alert = await within(dialog).findByRole("alert");
    expect(alert.textContent).not.toBe("");
    expect(bridge.sent("capture_rename")).toEqual([{ id: "b", name: "c", via: "menu" }]);
    expect(screen.getByRole("dialog", { name: "Rename Capture" })).toBe(dialog);
    expect(document.activeElement).toBe(field);
    expect(screen.queryByRole("alertdialog")).toBeNull();

    refuse = false;
    fireEvent.change(field, { target: { value: "new name" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Rename" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull(), WAIT);
  });

  it("adds a tag to every target at once, and only once text is typed", async () => {
    const harness = await setUp();
    select(harness, ["a", "b"]);
    choose(menuOn("a"), "Add Tag to 2 Captures…");
    const dialog = await screen.findByRole("dialog", { name: "Add a Tag to 2 captures" });
    const add = within(dialog).getByRole("button", { name: "Add Tag" }) as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    fireEvent.change(within(dialog).getByRole("textbox", { name: "Tag" }), { target: { value: "  receipts " } });
    fireEvent.click(add);
    await waitFor(() => expect(bridge.sent("metadata_set_many")).toHaveLength(1), WAIT);
    const [{ entries }] = bridge.sent("metadata_set_many") as { entries: [string, { tags: string[] }][] }[];
    expect(entries.map(([id, record]) => [id, record.tags])).toEqual([
      ["a", ["receipts"]],
      ["b", ["receipts"]],
    ]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(bridge.sent("analytics_track")).toEqual([
      { event: { name: "tag_changed", props: { action: "added", via: "batch" } }, count: 2 },
    ]);
  });

  it("reports a tag added to captures that had it already, counting every one, and nothing when cancelled", async () => {
    const harness = await setUp({
      metadata_all: () => ({ a: { isFavorite: false, tags: ["Receipts"], notes: "", sourceURL: "", viewport: "" } }),
    });
    select(harness, ["a", "b", "c"]);
    choose(menuOn("a"), "Add Tag to 3 Captures…");
    let dialog = await screen.findByRole("dialog", { name: "Add a Tag to 3 captures" });
    fireEvent.change(within(dialog).getByRole("textbox", { name: "Tag" }), { target: { value: "receipts" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Add Tag" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull(), WAIT);
    choose(menuOn("a"), "Add Tag to 3 Captures…");
    dialog = await screen.findByRole("dialog", { name: "Add a Tag to 3 captures" });
    fireEvent.change(within(dialog).getByRole("textbox", { name: "Tag" }), { target: { value: "later" } });
    fireEvent.keyDown(dialog, { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull(), WAIT);
    expect(bridge.sent("analytics_track")).toEqual([
      { event: { name: "tag_changed", props: { action: "added", via: "batch" } }, count: 3 },
    ]);
  });

  it("lists a rules run's failures one a line, in order and in the page's language", async () => {
    await setUp();
    const stranded =
      "“a.png” could not be moved to “Trips”: a copy was made in “Trips”, but the original could not be removed and " +
      "the copy could not be taken back, so both copies exist now. Glimbra Pro won’t copy it again while both are " +
      "there; remove one of them to carry on.";
    const online =
      "“b.png” is online only, so Glimbra Pro did not download it to move it to “Trips”. It will be moved once it is " +
      "available on this computer.";
    const full =
      "“c.png” could not be moved to “Trips”: it could not be copied to the other drive (No space left on device)";
    act(() => setChoice("de"));
    act(() =>
      bridge.emit("rules-failed", { title: "Something went wrong", message: [stranded, online, full].join("; ") }),
    );
    const dialog = await screen.findByRole("alertdialog", { name: "Etwas ist schiefgelaufen" }, WAIT);
    const lines = [...dialog.querySelectorAll(".dialog-message-line")].map((line) => line.textContent);
    expect(lines).toEqual([stranded, online, full].map((sentence) => nativeText(sentence)));
    expect(lines[2]).toContain("(Kein Speicherplatz mehr auf dem Datenträger)");
  });

  it.each([
    {
      language: "en" as const,
      command: "capture_open",
      title: "Can’t open the capture",
      message: "No application could open “a.png”.",
    },
    {
      language: "en" as const,
      command: "capture_reveal",
      title: "Can’t show the capture",
      message: "No application could show “a.png” in its folder.",
    },
    {
      language: "de" as const,
      command: "capture_open",
      title: "Aufnahme kann nicht geöffnet werden",
      message: "Keine Anwendung konnte „a.png“ öffnen.",
    },
    {
      language: "de" as const,
      command: "capture_reveal",
      title: "Aufnahme kann nicht angezeigt werden",
      message: "Keine Anwendung konnte „a.png“ im Ordner anzeigen.",
    },
  ])("says no application could take the capture, not that it is gone ($language, $command)", async (one) => {
    const failures: Record<string, string> = {
      capture_open: "No application could open “a.png”.",
      capture_reveal: "No application could show “a.png” in its folder.",
    };
    setChoice(one.language);
    const harness = await setUp({
      [one.command]: () => {
        throw new Error(failures[one.command]);
      },
    });
    await act(() =>
      one.command === "capture_open" ? harness.hub().openCapture("a") : harness.hub().revealCapture("a"),
    );
    const notice = await screen.findByRole("alertdialog", { name: one.title });
    expect(notice.textContent).toContain(one.message);
  });

  it("shows a notice only once the error before it is closed", async () => {
    const harness = await setUp({
      capture_open: () => {
        throw new Error("The file is gone.");
      },
    });
    act(() => harness.hub().showMessage("First failure."));
    await act(() => harness.hub().openCapture("a"));
    await waitFor(() => expect(harness.hub().notice).not.toBeNull(), WAIT);
    expect(screen.getByRole("alertdialog", { name: "Something went wrong" }).textContent).toContain("First failure.");
    fireEvent.click(screen.getByRole("button", { name: "OK" }));
    const notice = await screen.findByRole("alertdialog", { name: "Capture not found" });
    fireEvent.keyDown(notice, { key: "Escape" });
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });
});
