import { act, cleanup, render, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { FakeBridge, Handler } from "../testing/fakeBridge";
import { LibraryProvider, useSelectedCapture } from ".";
import type { Capture, CaptureMetadata } from "./types";
import { captureFixture } from "../testing/captures";
import { connectedScreenshots, libraryBackEnd, snapshotOf } from "../testing/libraryBackEnd";
import { useWholeLibrary, type WholeLibrary } from "../testing/wholeLibrary";

const WAIT = { timeout: 10_000 };

function capture(id: string, fields: Partial<Capture> = {}): Capture {
  return captureFixture(id, {
    fileSize: 100,
    capturedAt: 1,
    createdAt: 1,
    modifiedAt: 1,
    pixelWidth: 10,
    pixelHeight: 10,
    ...fields,
  });
}

const snapshot = (captures: Capture[], revision = 1) => snapshotOf(captures, revision);

// The one collection of a back end, holding these captures.
const collectionOf = (captureIds: string[]) => ({
  id: "c1",
  name: "Set",
  icon: "folder",
  color: "teal",
  createdAt: 1,
  members: captureIds.map((captureId) => ({ captureId, addedAt: 1 })),
});

// The back end of an idle, readable library; tests replace single commands.
function backEnd(overrides: Record<string, Handler> = {}): FakeBridge {
  return libraryBackEnd([capture("a"), capture("b")], overrides);
}

let hub: WholeLibrary;
let inspected: ReturnType<typeof useSelectedCapture> = null;

function Probe() {
  hub = useWholeLibrary();
  inspected = useSelectedCapture();
  return null;
}

function mount(key = "/home/me/Glimbra") {
  return render(
    <LibraryProvider key={key}>
      <Probe />
    </LibraryProvider>,
  );
}

let bridge: FakeBridge | null = null;

afterEach(() => {
  cleanup();
  bridge?.uninstall();
  bridge = null;
  vi.useRealTimers();
});

async function mounted(overrides: Record<string, Handler> = {}) {
  bridge = backEnd(overrides);
  const view = mount();
  await waitFor(() => expect(hub.index.hasScanned).toBe(true), WAIT);
  await waitFor(() => expect(hub.screenshots.hasOpened).toBe(true), WAIT);
  return { bridge, view };
}

describe("mounting", () => {
  it("loads in order, then shows the snapshot newest first with numbered names by value", async () => {
    const { bridge } = await mounted({
      library_snapshot: () =>
        snapshot([
          capture("old", { capturedAt: 1 }),
          capture("x10", { filename: "shot 10.png", capturedAt: 5 }),
          capture("x2", { filename: "shot 2.png", capturedAt: 5 }),
        ]),
    });
    expect(bridge.calls.map((call) => call.cmd)).toEqual([
      "metadata_all",
      "project_appearances",
      "collections_all",
      "rules_all",
      "rules_failures",
      "stores_status",
      "library_open",
      "library_snapshot",
      "screenshots_open",
    ]);
    expect(hub.index.captures.map((c) => c.id)).toEqual(["x2", "x10", "old"]);
    expect(hub.collectionsLoaded).toBe(true);
  });

  it.each([
    ["library_open", "No Glimbra folder has been chosen."],
    ["rules_all", "Command rules_all not found"],
  ])("stops at a failed %s and shows it instead of waiting for ever", async (step, text) => {
    bridge = backEnd({
      [step]: () => {
        throw new Error(text);
      },
    });
    mount();
    await waitFor(() => expect(hub.errorMessage).toBe(text), WAIT);
    expect(hub.index.failure).toBe(text);
    expect(hub.index.hasScanned).toBe(false);
    expect(bridge.sent("library_snapshot")).toEqual([]);
    expect(bridge.sent("screenshots_open")).toEqual([]);
  });

  it("reports store problems found at start, translated, in one message", async () => {
    await mounted({ stores_status: () => ["first problem", "second problem"] });
    expect(hub.errorMessage).toBe("first problem\n\nsecond problem");
  });

  it("closes the old folder's library before opening the new one", async () => {
    bridge = backEnd();
    const view = render(
      <LibraryProvider key="/one">
        <Probe />
      </LibraryProvider>,
    );
    await waitFor(() => expect(hub.index.hasScanned).toBe(true), WAIT);
    const close = bridge.hold("library_close");
    view.rerender(
      <LibraryProvider key="/two">
        <Probe />
      </LibraryProvider>,
    );
    await waitFor(() => expect(close.pending).toBe(1), WAIT);
    // The new provider has loaded its stores and is queued behind the close.
    await waitFor(() => expect(bridge!.sent("stores_status")).toHaveLength(2), WAIT);
    expect(bridge.sent("library_open")).toHaveLength(1);
    await act(async () => close.release(null));
    await waitFor(() => expect(bridge!.sent("library_open")).toHaveLength(2), WAIT);
    const order = bridge.calls
      .map((call) => call.cmd)
      .filter((cmd) => cmd === "library_open" || cmd === "library_close");
    expect(order).toEqual(["library_open", "library_close", "library_open"]);
  });
});

describe("snapshot refresh", () => {
  it("asks once more however many changes arrive while a snapshot is on its way", async () => {
    const { bridge } = await mounted();
    const held = bridge.hold("library_snapshot");
    act(() => bridge.emit("library-changed"));
    await waitFor(() => expect(held.pending).toBe(1), WAIT);
    act(() => {
      bridge.emit("library-changed");
      bridge.emit("library-changed");
      bridge.emit("library-changed");
    });
    await act(async () => held.release(snapshot([capture("a")], 2)));
    await waitFor(() => expect(held.pending).toBe(1), WAIT);
    await act(async () => held.release(snapshot([capture("a"), capture("c")], 3)));
    await waitFor(() => expect(hub.index.revision).toBe(3), WAIT);
    expect(bridge.sent("library_snapshot")).toHaveLength(3);
    expect(held.pending).toBe(0);
  });

  it("leaves the index alone while no scan has finished", async () => {
    bridge = backEnd({ library_snapshot: () => ({ ...snapshot([]), result: null }) });
    mount();
    await waitFor(() => expect(hub.screenshots.hasOpened).toBe(true), WAIT);
    expect(hub.index.hasScanned).toBe(false);
  });
});

describe("metadata", () => {
  it("rolls back to the stored records when a write is refused", async () => {
    const stored: Record<string, CaptureMetadata> = {};
    const { bridge } = await mounted({
      metadata_all: () => stored,
      metadata_set: () => {
        throw new Error("Not a capture.");
      },
    });
    act(() => hub.toggleFavorite("a"));
    expect(hub.metadataFor("a").isFavorite).toBe(true);
    await waitFor(() => expect(hub.errorMessage).toBe("Not a capture."), WAIT);
    await waitFor(() => expect(hub.metadataFor("a").isFavorite).toBe(false), WAIT);
    expect(bridge.sent("metadata_all").length).toBeGreaterThanOrEqual(2);
  });

  it("drops a record that becomes empty", async () => {
    await mounted({
      metadata_all: () => ({ a: { isFavorite: true, tags: [], notes: "", sourceURL: "", viewport: "" } }),
    });
    act(() => hub.toggleFavorite("a"));
    expect("a" in hub.metadata).toBe(false);
  });

  it("keeps one write in flight per capture and sends the latest record when it settles", async () => {
    const { bridge } = await mounted();
    const write = bridge.hold("metadata_set");
    act(() => hub.select("a"));
    act(() => hub.updateMetadata("a", (record) => ({ ...record, notes: "h" }), "inspector"));
    act(() => hub.updateMetadata("a", (record) => ({ ...record, notes: "he" }), "inspector"));
    act(() => hub.updateMetadata("a", (record) => ({ ...record, notes: "hey" }), "inspector"));
    act(() => hub.updateMetadata("b", (record) => ({ ...record, notes: "other" }), "inspector"));
    await waitFor(() => expect(write.pending).toBe(2), WAIT);
    expect(inspected?.metadata.notes).toBe("hey");
    const first = bridge.sent("metadata_set");
    expect(first.map((args) => [args.id, (args.metadata as CaptureMetadata).notes])).toEqual([
      ["a", "h"],
      ["b", "other"],
    ]);
    await act(async () => write.release(null));
    await act(async () => write.release(null));
    await waitFor(() => expect(bridge.sent("metadata_set")).toHaveLength(3), WAIT);
    const last = bridge.sent("metadata_set")[2];
    expect([last.id, (last.metadata as CaptureMetadata).notes, last.via]).toEqual(["a", "hey", "inspector"]);
    await act(async () => write.release(null));
    expect(write.pending).toBe(0);
    expect(bridge.sent("metadata_set")).toHaveLength(3);
  });

  it("does not change the lists' view while only notes change", async () => {
    await mounted({
      metadata_all: () => ({ a: { isFavorite: false, tags: ["Old"], notes: "", sourceURL: "", viewport: "" } }),
    });
    const before = hub.metadata;
    const sources = hub.library.sources;
    act(() => hub.updateMetadata("a", (record) => ({ ...record, notes: "typing" }), "inspector"));
    act(() => hub.updateMetadata("a", (record) => ({ ...record, notes: "typing more" }), "inspector"));
    // The first keystroke of a new note, on a capture without a record, and clearing that note again.
    act(() => hub.select("b"));
    act(() => hub.updateMetadata("b", (record) => ({ ...record, notes: "n" }), "inspector"));
    expect(inspected?.metadata.notes).toBe("n");
    act(() => hub.updateMetadata("b", (record) => ({ ...record, notes: "" }), "inspector"));
    expect(inspected?.metadata.notes).toBe("");
    expect(hub.metadata).toBe(before);
    expect(hub.library.sources).toBe(sources);
    act(() => hub.addTag(["a"], "Work"));
    expect(hub.metadata).not.toBe(before);
  });
});

// A back end whose one favourite, "a", is also a collection's member; `moveTo` gives the capture and its records a
// new id on disk, as the back end re-keys them.
async function mountedWithRecordsThatMove(overrides: Record<string, Handler> = {}) {
  const favourite = { isFavorite: true, tags: ["Kept"], notes: "", sourceURL: "", viewport: "" };
  let holder = "a";
  const { bridge } = await mounted({
    library_snapshot: () => snapshot([capture(holder), capture("b")], holder === "a" ? 1 : 2),
    metadata_all: () => ({ [holder]: favourite }),
    collections_all: () => [collectionOf([holder])],
    ...overrides,
  });
  expect(hub.metadataFor("a").isFavorite).toBe(true);
  return {
    bridge,
    moveTo(id: string) {
      holder = id;
    },
  };
}

describe("records that followed a replaced file", () => {
  it("reads the records and collections again when the back end says they moved", async () => {
    const { bridge, moveTo } = await mountedWithRecordsThatMove();

    // An editor saved a.png anew: the scan lists it under a new id, and its records went with it.
    moveTo("a2");
    act(() => bridge.emit("library-changed", 2));
    await waitFor(() => expect(hub.index.revision).toBe(2), WAIT);
    expect(hub.metadataFor("a2").isFavorite).toBe(false);
    act(() => bridge.emit("records-changed", null));
    await waitFor(() => expect(hub.metadataFor("a2").isFavorite).toBe(true), WAIT);
    expect(hub.metadataFor("a2").tags).toEqual(["Kept"]);
    await waitFor(() => expect(hub.library.collections[0].captureIds).toEqual(["a2"]), WAIT);
  });
});

describe("records after the page's own renames and moves", () => {
  // On a folder whose ids come from paths the command re-keys the records on disk before it answers.
  const cases: { what: string; act: () => Promise<unknown>; command: string; reply: unknown; failure?: string }[] = [
    { what: "a capture renamed", act: () => hub.renameCapture("a", "renamed"), command: "capture_rename", reply: null },
    {
      what: "captures moved",
      act: () => hub.moveCaptures(["a"], "Taxes"),
      command: "captures_move",
      reply: { moved: 1, failures: [] },
    },
    {
      what: "a project renamed",
      act: () => hub.updateProject("p", "Receipts", { icon: "folder", color: "teal" }),
      command: "project_update",
      reply: null,
    },
    {
      what: "a project deleted, its captures kept",
      act: () => hub.deleteProject("p", true),
      command: "project_delete",
      reply: null,
    },
    {
      what: "a project deletion that failed after moving a capture out",
      act: () => hub.deleteProject("p", true),
      command: "project_delete",
      reply: null,
      failure: "“Receipts” was kept: “b.png” could not be moved",
    },
  ];
  it.each(cases)(
    "reads the records and collections again after $what",
    async ({ act: run, command, reply, failure }) => {
      const { bridge, moveTo } = await mountedWithRecordsThatMove({
        [command]: () => {
          moveTo("a2");
          if (failure) throw new Error(failure);
          return reply;
        },
      });
      await act(async () => {
        await run();
      });
      act(() => bridge.emit("library-changed", 2));
      await waitFor(() => expect(hub.index.revision).toBe(2), WAIT);
      await waitFor(() => expect(hub.metadataFor("a2").isFavorite).toBe(true), WAIT);
      await waitFor(() => expect(hub.library.collections[0].captureIds).toEqual(["a2"]), WAIT);
    },
  );
});

describe("captures", () => {
  it("removes what was recycled and reports what was not", async () => {
    const { bridge } = await mounted({
      library_snapshot: () =>
        snapshot([capture("a", { fileSize: 100 }), capture("b", { fileSize: 100 }), capture("c", { fileSize: 100 })]),
      collections_all: () => [collectionOf(["a", "c"])],
      captures_recycle: () => ({ recycled: ["a", "b"], failures: ["“c.png”: it is open in another program"] }),
    });
    act(() => hub.setSelection({ ids: new Set(["a", "c"]), primary: "a" }));
    let result: boolean | undefined;
    await act(async () => {
      result = await hub.recycleCaptures(["a", "b", "c"]);
    });
    expect(result).toBe(false);
    expect(bridge.sent("captures_recycle")[0]).toEqual({ ids: ["a", "b", "c"], keep: null, via: "menu" });
    expect(hub.index.captures.map((c) => c.id)).toEqual(["c"]);
    expect(hub.index.folderBytes).toBe(100);
    expect(hub.library.collections[0].captureIds).toEqual(["c"]);
    expect([...hub.selection.ids]).toEqual(["c"]);
    expect(hub.errorMessage).toBe(
      "2 captures were moved to the Trash, but 1 could not be. “c.png”: it is open in another program.",
    );
  });

  it("shows the translated failure of a command that is not there yet", async () => {
    await mounted();
    let failure: string | null = null;
    await act(async () => {
      failure = await hub.renameCapture("a", "new");
    });
    expect(failure).toBe("Command capture_rename not found");
    await act(async () => {
      await hub.moveCaptures(["a"], "Taxes");
    });
    expect(hub.errorMessage).toBe("Command captures_move not found");
  });

  it("gives thumbnail addresses on the window's scheme", async () => {
    await mounted();
    expect(hub.thumbUrl(capture("f01", { modifiedAt: 7, fileSize: 9 }), "inspector")).toBe(
      "thumb://localhost/f01?v=7-9&size=inspector",
    );
  });
});

describe("Screenshots", () => {
  it("shows the sync result for four seconds", async () => {
    await mounted({ screenshots_sync: () => ({ added: 0 }) });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await act(async () => {
      await hub.syncScreenshots();
    });
    expect(hub.screenshots.syncResult).toBe("Everything is up to date");
    act(() => vi.advanceTimersByTime(3_999));
    expect(hub.screenshots.syncResult).toBe("Everything is up to date");
    act(() => vi.advanceTimersByTime(1));
    expect(hub.screenshots.syncResult).toBeNull();
  });

  it("clears an earlier result at once when another sync starts", async () => {
    const { bridge } = await mounted({ screenshots_sync: () => ({ added: 2 }) });
    await act(async () => {
      await hub.syncScreenshots();
    });
    expect(hub.screenshots.syncResult).toBe("2 new screenshots found");
    const held = bridge.hold("screenshots_sync");
    act(() => void hub.syncScreenshots());
    expect(hub.screenshots.syncResult).toBeNull();
    expect(hub.screenshots.isSyncing).toBe(true);
    act(() => void hub.syncScreenshots());
    await waitFor(() => expect(held.pending).toBe(1), WAIT);
    await act(async () => held.release({ added: 0 }));
    expect(bridge.sent("screenshots_sync")).toHaveLength(2);
  });

  it("marks captures of the source and adds them after the library's", async () => {
    await mounted({
      screenshots_open: () => connectedScreenshots([capture("s1")]),
    });
    expect(hub.allCaptures.map((c) => [c.id, c.source])).toEqual([
      ["a", undefined],
      ["b", undefined],
      ["s1", "screenshots"],
    ]);
  });
});
