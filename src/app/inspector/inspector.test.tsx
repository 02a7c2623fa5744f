import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setChoice } from "../i18n";
import type { Capture, CaptureMetadata, Collection } from "../library";
import { captureFixture } from "../testing/captures";
import type { FakeBridge, Handler } from "../testing/fakeBridge";
import { libraryBackEnd, snapshotOf } from "../testing/libraryBackEnd";
import { WAIT, renderLibrary, type Harness } from "../testing/libraryHarness";
import { InspectorPanel } from ".";

const EMPTY: CaptureMetadata = { isFavorite: false, tags: [], notes: "", sourceURL: "", viewport: "" };

let bridge: FakeBridge;

async function inspect(
  captures: Capture[],
  selected: string[],
  overrides: Record<string, Handler> = {},
): Promise<Harness> {
  bridge = libraryBackEnd(captures, { collection_remove: () => null, ...overrides });
  const harness = await renderLibrary(<InspectorPanel />);
  act(() => harness.hub().setSelection({ ids: new Set(selected), primary: selected[0] ?? null }));
  return harness;
}

function withMetadata(map: Record<string, Partial<CaptureMetadata>>): Record<string, Handler> {
  const full = Object.fromEntries(Object.entries(map).map(([id, record]) => [id, { ...EMPTY, ...record }]));
  return { metadata_all: () => full };
}

function region(name = "Inspector") {
  return screen.getByRole("complementary", { name });
}

beforeEach(() => setChoice("en"));
afterEach(() => {
  cleanup();
  bridge.uninstall();
});

describe("InspectorPanel", () => {
  it("shows the empty state, one capture's details, or the summary of several", async () => {
    const harness = await inspect(
      [captureFixture("a", { fileSize: 1500 }), captureFixture("b", { fileSize: 2500 })],
      [],
    );
    expect(within(region()).getByRole("heading", { name: "No Capture Selected" })).toBeTruthy();
    act(() => harness.hub().select("a"));
    expect(within(region()).getByRole("heading", { name: "a" })).toBeTruthy();
    act(() => harness.hub().setSelection({ ids: new Set(["a", "b", "gone"]), primary: "a" }));
    expect(within(region()).getByRole("heading", { name: "2 captures selected" })).toBeTruthy();
    fireEvent.click(within(region()).getByRole("button", { name: "Clear Selection" }));
    expect(harness.hub().selection.ids.size).toBe(0);
  });

  it("sends every notes keystroke through one write at a time, ending with the latest text", async () => {
    await inspect([captureFixture("a")], ["a"]);
    const held = bridge.hold("metadata_set");
    const notes = within(region()).getByRole("textbox", { name: "Notes" });
    for (const text of ["r", "re", "rec", "receipt"]) fireEvent.change(notes, { target: { value: text } });
    expect((notes as HTMLTextAreaElement).value).toBe("receipt");
    expect(bridge.sent("metadata_set")).toHaveLength(1);
    held.release(null);
    await waitFor(() => expect(bridge.sent("metadata_set")).toHaveLength(2), WAIT);
    held.release(null);
    const last = bridge.sent("metadata_set").at(-1) as { id: string; metadata: CaptureMetadata; via: unknown };
    expect(last).toMatchObject({ id: "a", metadata: { notes: "receipt" }, via: null });
  });

  it("adds a trimmed tag on Enter unless it is there in any case, and removes one from its chip", async () => {
    await inspect([captureFixture("a")], ["a"], withMetadata({ a: { tags: ["work"] } }));
    const field = within(region()).getByRole("textbox", { name: "Add tag" });
    fireEvent.change(field, { target: { value: "Work" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect((field as HTMLInputElement).value).toBe("");
    expect(bridge.sent("metadata_set")).toEqual([]);
    fireEvent.change(field, { target: { value: " travel " } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(bridge.sent("metadata_set")).toHaveLength(1), WAIT);
    expect((bridge.sent("metadata_set")[0].metadata as CaptureMetadata).tags).toEqual(["work", "travel"]);
    const tags = within(region()).getByRole("list", { name: "Tags" });
    expect(
      within(tags)
        .getAllByRole("listitem")
        .map((chip) => chip.textContent),
    ).toEqual(["work", "travel"]);
    fireEvent.click(within(tags).getByRole("button", { name: "Remove tag work" }));
    await waitFor(() => expect(bridge.sent("metadata_set")).toHaveLength(2), WAIT);
    expect((bridge.sent("metadata_set")[1].metadata as CaptureMetadata).tags).toEqual(["travel"]);
  });

  it.each([
    { name: "a PNG", fields: {}, rows: { Dimensions: "100 × 100 px" }, absent: ["Pages"] },
    {
      name: "a PDF",
      fields: { format: "pdf" as const, pageCount: 3, pixelWidth: 612, pixelHeight: 792 },
      rows: { Dimensions: "612 × 792 pt", Pages: "3" },
      absent: [],
    },
    {
      name: "a capture without pixel sizes",
      fields: { pixelWidth: 0, pixelHeight: 0 },
      rows: {},
      absent: ["Dimensions", "Pages"],
    },
    {
      name: "a capture with embedded details",
      fields: { embedded: { part: 2, totalParts: 3, selection: { x: 5, y: 6, width: 70, height: 80 } } },
      rows: { Part: "Part 2 of 3", Selection: "70 × 80 at 5, 6" },
      absent: [],
    },
  ])("lists the details of $name", async ({ fields, rows, absent }) => {
    await inspect([captureFixture("a", fields)], ["a"]);
    const labels = [...region().querySelectorAll("dt")].map((term) => term.textContent);
    for (const [label, value] of Object.entries(rows)) {
      const term = [...region().querySelectorAll("dt")].find((candidate) => candidate.textContent === label);
      expect(term?.nextElementSibling?.textContent, label).toBe(value);
    }
    for (const label of absent) expect(labels).not.toContain(label);
  });

  it("shows the folder below the source's root, copies the full path, and renders file text as text", async () => {
    const name = '<img src=x onerror="alert(1)">.png';
    await inspect(
      [captureFixture("a", { filename: name, path: `/home/me/Glimbra/Work/Sub/${name}`, projectName: "Work" })],
      ["a"],
    );
    const location = [...region().querySelectorAll("dt")].find((term) => term.textContent === "Location");
    expect(location?.nextElementSibling?.querySelector(".copyable-text")?.textContent).toBe("Glimbra / Work / Sub");
    expect(within(region()).getByRole("heading", { level: 2 }).textContent).toBe('<img src=x onerror="alert(1)">');
    expect(region().querySelectorAll("img[onerror]")).toHaveLength(0);
  });

  it.each([
    {
      stored: "",
      embedded: null,
      options: [
        "Not recorded",
        "Phone · 390 × 844",
        "Tablet · 820 × 1180",
        "Desktop · 1440 × 900",
        "Desktop · 1920 × 1080",
      ],
      selected: "Not recorded",
      note: "The browser viewport this was taken at, which is not the size of the file.",
    },
    {
      stored: "Desktop · 1440 × 900",
      embedded: null,
      options: [
        "Not recorded",
        "Phone · 390 × 844",
        "Tablet · 820 × 1180",
        "Desktop · 1440 × 900",
        "Desktop · 1920 × 1080",
      ],
      selected: "Desktop · 1440 × 900",
      note: "The browser viewport this was taken at, which is not the size of the file.",
    },
    {
      stored: "800 × 600",
      embedded: null,
      options: [
        "Not recorded",
        "Phone · 390 × 844",
        "Tablet · 820 × 1180",
        "Desktop · 1440 × 900",
        "Desktop · 1920 × 1080",
        "800 × 600",
      ],
      selected: "800 × 600",
      note: "The browser viewport this was taken at, which is not the size of the file.",
    },
    {
      stored: "",
      embedded: { viewport: { preset: "tablet", width: 800, height: 1200 }, extensionVersion: "2.4.1" },
      options: [
        "Tablet · 800 × 1200",
        "Phone · 390 × 844",
        "Tablet · 820 × 1180",
        "Desktop · 1440 × 900",
        "Desktop · 1920 × 1080",
      ],
      selected: "Tablet · 800 × 1200",
      note: "The browser viewport this was taken at, which is not the size of the file. Recorded by Glimbra 2.4.1.",
    },
  ])(
    "shows the viewport $stored with the embedded one $embedded",
    async ({ stored, embedded, options, selected, note }) => {
      await inspect([captureFixture("a", { embedded })], ["a"], withMetadata({ a: { viewport: stored } }));
      const select = within(region()).getByRole("combobox", { name: "Viewport" }) as HTMLSelectElement;
      const enabled = [...select.options].filter((option) => !option.disabled).map((option) => option.textContent);
      expect(enabled).toEqual(options);
      expect(select.selectedOptions[0].textContent).toBe(selected);
      expect(select.parentElement?.querySelector(".inspector-note")?.textContent).toBe(note);
    },
  );

  it("stores a chosen preset in its English form and the chosen kind", async () => {
    setChoice("de");
    await inspect([captureFixture("a", { inferredKind: "mobile" })], ["a"]);
    const viewport = within(region("Inspektor")).getByRole("combobox", {
      name: "Anzeigebereich",
    }) as HTMLSelectElement;
    const tablet = [...viewport.options].find((option) => option.textContent?.startsWith("Tablet"));
    fireEvent.change(viewport, { target: { value: tablet?.value } });
    await waitFor(() => expect(bridge.sent("metadata_set")).toHaveLength(1), WAIT);
    expect((bridge.sent("metadata_set")[0].metadata as CaptureMetadata).viewport).toBe("Tablet · 820 × 1180");
    const kind = within(region("Inspektor")).getByRole("combobox", { name: "Typ" }) as HTMLSelectElement;
    expect(kind.options[0].textContent).toBe("Automatisch (Mobil)");
  });

  describe("statistics", () => {
    const tracked = () => bridge.sent("analytics_track").map((call) => call.event);
    const field = (name: string) => within(region()).getByRole("textbox", { name });
    const choose = (name: string, index: number) => {
      const select = within(region()).getByRole("combobox", { name }) as HTMLSelectElement;
      fireEvent.change(select, { target: { value: select.options[index].value } });
    };
    const type = (name: string, ...texts: string[]) => {
      for (const text of texts) fireEvent.change(field(name), { target: { value: text } });
    };
    const addTag = (text: string) => {
      type("Add tag", text);
      fireEvent.keyDown(field("Add tag"), { key: "Enter" });
    };

    it.each([
      {
        name: "notes typed into empty notes, reported once on leaving",
        stored: {},
        act: () => {
          type("Notes", "r", "receipt");
          fireEvent.blur(field("Notes"));
          fireEvent.blur(field("Notes"));
        },
        events: [{ name: "note_changed", props: { action: "added" } }],
      },
      {
        name: "notes edited, then cleared",
        stored: { notes: "old" },
        act: () => {
          type("Notes", "older");
          fireEvent.blur(field("Notes"));
          type("Notes", " ");
          fireEvent.blur(field("Notes"));
        },
        events: [
          { name: "note_changed", props: { action: "edited" } },
          { name: "note_changed", props: { action: "removed" } },
        ],
      },
      {
        name: "notes changed and changed back before leaving",
        stored: { notes: "old" },
        act: () => {
          type("Notes", "olde", "old");
          fireEvent.blur(field("Notes"));
        },
        events: [],
      },
      {
        name: "a source address typed and left",
        stored: {},
        act: () => {
          type("Source URL", "h", "https://example.com");
          fireEvent.blur(field("Source URL"));
        },
        events: [{ name: "metadata_changed", props: { field: "source_url" } }],
      },
      {
        name: "a viewport and a kind chosen",
        stored: {},
        act: () => {
          choose("Viewport", 2);
          choose("Type", 2);
        },
        events: [
          { name: "metadata_changed", props: { field: "viewport" } },
          { name: "metadata_changed", props: { field: "kind" } },
        ],
      },
      {
        name: "a tag added, one already there, and one removed",
        stored: { tags: ["work"] },
        act: () => {
          addTag("travel");
          addTag("WORK");
          fireEvent.click(within(region()).getByRole("button", { name: "Remove tag work" }));
        },
        events: [
          { name: "tag_changed", props: { action: "added", via: "inspector" } },
          { name: "tag_changed", props: { action: "removed", via: "inspector" } },
        ],
      },
    ])("reports $name", async ({ stored, act: change, events }) => {
      await inspect([captureFixture("a")], ["a"], { ...withMetadata({ a: stored }), analytics_track: () => null });
      change();
      expect(tracked()).toEqual(events);
    });

    it("reports notes still being typed when another capture is shown or the panel goes away", async () => {
      const harness = await inspect([captureFixture("a"), captureFixture("b")], ["a"], {
        analytics_track: () => null,
      });
      type("Notes", "first");
      act(() => harness.hub().select("b"));
      expect(tracked()).toEqual([{ name: "note_changed", props: { action: "added" } }]);
      type("Notes", "second");
      cleanup();
      expect(tracked()).toHaveLength(2);
    });
  });

  it.each([
    { typed: "example", recorded: null, opens: null },
    { typed: "https://example.com/a", recorded: null, opens: "https://example.com/a" },
    { typed: "  ", recorded: "http://shop.test/item", opens: "http://shop.test/item" },
    { typed: "ftp://files.test/x", recorded: "https://shop.test", opens: null },
  ])("offers to open $typed (recorded $recorded) in the browser", async ({ typed, recorded, opens }) => {
    await inspect([captureFixture("a", { downloadedFrom: recorded })], ["a"], {
      ...withMetadata({ a: { sourceURL: typed } }),
      open_source_url: () => null,
    });
    const button = within(region()).queryByRole("button", { name: "Open source URL in browser" });
    if (opens === null) {
      expect(button).toBeNull();
      return;
    }
    fireEvent.click(button as HTMLElement);
    await waitFor(() => expect(bridge.sent("open_source_url")).toEqual([{ url: opens }]), WAIT);
  });

  it("moves the capture from either project button, and gives the focus back to the button when the menu closes", async () => {
    const work = { id: "p1", name: "Work", path: "/home/me/Glimbra/Work", createdAt: 0, modifiedAt: 0 };
    const captures = [captureFixture("a", { projectName: "Work", path: "/home/me/Glimbra/Work/a.png" })];
    await inspect(captures, ["a"], {
      library_snapshot: () => snapshotOf(captures, 1, [work]),
      captures_move: () => ({ moved: 1, failures: [] }),
    });
    const project = within(region()).getByRole("button", { name: "Work" });
    fireEvent.click(project);
    const menu = screen.getByRole("menu", { name: "Move to Project" });
    expect(
      within(menu)
        .getAllByRole("menuitem")
        .map((item) => [item.textContent, (item as HTMLButtonElement).disabled]),
    ).toEqual([
      ["Work", true],
      ["Glimbra Folder (No Project)", false],
      ["New Project…", false],
    ]);
    fireEvent.keyDown(menu, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(project);
    const moveTo = within(region()).getByRole("button", { name: "Move to…" });
    fireEvent.click(moveTo);
    fireEvent.click(within(screen.getByRole("menu")).getByRole("menuitem", { name: "Glimbra Folder (No Project)" }));
    await waitFor(
      () => expect(bridge.sent("captures_move")).toEqual([{ ids: ["a"], project: null, via: "menu" }]),
      WAIT,
    );
    expect(document.activeElement).toBe(moveTo);
  });

  it("marks a collection that holds some of the selection, and removes all of them from it", async () => {
    const trips: Collection = {
      id: "c1",
      name: "Trips",
      icon: "folder",
      color: "blue",
      createdAt: 0,
      members: [{ captureId: "a", addedAt: 0 }],
    };
    await inspect([captureFixture("a"), captureFixture("b")], ["a", "b"], { collections_all: () => [trips] });
    const list = await within(region()).findByRole("list", { name: "Collections" });
    expect(
      within(list).getByRole("button", { name: "Trips, some of the selected captures are in it" }).textContent,
    ).toBe("Tripssome");
    fireEvent.click(within(list).getByRole("button", { name: "Remove from Trips" }));
    await waitFor(
      () => expect(bridge.sent("collection_remove")).toEqual([{ id: "c1", captureIds: ["a", "b"], via: "inspector" }]),
      WAIT,
    );
  });
});
