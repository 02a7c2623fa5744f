import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageRoot } from "../i18n";
import { LibraryProvider, type Capture } from "../library";
import { installFakeBridge, type FakeBridge } from "../testing/fakeBridge";
import { DragProvider, collectionDropKey, dropStateOf, projectDropKey, useDrag, type Drag } from ".";
import { captureFixture } from "../testing/captures";
import { useWholeLibrary, type WholeLibrary } from "../testing/wholeLibrary";

const WAIT = { timeout: 10_000 };

function capture(id: string, projectName: string | null): Capture {
  return captureFixture(id, { projectName });
}

let drag: Drag;
let hub: WholeLibrary;

function Targets() {
  drag = useDrag();
  hub = useWholeLibrary();
  const project = projectDropKey("Taxes: 2024");
  return (
    <div>
      <div data-testid="project" data-drop={project} data-state={dropStateOf(drag.drag, project) ?? ""}>
        <span data-testid="project-label">Taxes</span>
      </div>
      <div data-testid="collection" data-drop={collectionDropKey("c1")} />
      <div data-testid="elsewhere" />
    </div>
  );
}

let bridge: FakeBridge;
let under: HTMLElement | null = null;

beforeEach(async () => {
  bridge = installFakeBridge({
    metadata_all: () => ({}),
    project_appearances: () => ({}),
    collections_all: () => [
      {
        id: "c1",
        name: "Picks",
        icon: "folder",
        color: "teal",
        createdAt: 1,
        members: [{ captureId: "a", addedAt: 1 }],
      },
    ],
    rules_all: () => [],
    rules_failures: () => ({}),
    stores_status: () => [],
    library_open: () => null,
    library_close: () => null,
    library_snapshot: () => ({
      revision: 1,
      result: { captures: [capture("a", "Taxes: 2024"), capture("b", null)], projects: [], folderBytes: 2 },
      freeBytes: null,
      rootPath: "/g",
      rootFriendlyPath: "g",
    }),
    screenshots_open: () => ({ status: "notConnected", suggestedPath: null }),
    captures_move: () => ({ moved: 2, failures: [] }),
    collection_add: () => null,
    captures_drag_out: () => ({ started: true, problem: null, needsAction: false }),
  });
  // jsdom lays nothing out: the element "under" the pointer is whatever the test points at.
  document.elementFromPoint = vi.fn(() => under);
  render(
    <LanguageRoot>
      {() => (
        <LibraryProvider>
          <DragProvider>
            <Targets />
          </DragProvider>
        </LibraryProvider>
      )}
    </LanguageRoot>,
  );
  await waitFor(() => expect(hub.index.hasScanned && hub.collectionsLoaded).toBe(true), WAIT);
});

afterEach(() => {
  cleanup();
  bridge.uninstall();
  under = null;
});

function press(ids: string[], button = 0) {
  act(() => drag.beginPress({ button, clientX: 100, clientY: 100 }, ids));
}

function move(x: number, y: number, over: HTMLElement | null = null) {
  under = over;
  act(() => {
    fireEvent.pointerMove(window, { clientX: x, clientY: y });
  });
}

function release(x: number, y: number) {
  act(() => {
    fireEvent.pointerUp(window, { clientX: x, clientY: y });
  });
}

describe("dragging captures", () => {
  it("stays a click below 6 px and becomes a drag at 6 px", () => {
    press(["b"]);
    move(103, 104);
    expect(drag.drag).toBeNull();
    release(103, 104);
    expect(drag.consumeClick()).toBe(false);

    press(["b"]);
    move(106, 100);
    expect(drag.drag?.ids).toEqual(["b"]);
    expect(document.documentElement.classList.contains("is-dragging-captures")).toBe(true);
    release(106, 100);
    expect(drag.drag).toBeNull();
    expect(drag.consumeClick()).toBe(true);
  });

  it("moves onto a project named with a colon, and marks a drop that would change nothing", async () => {
    press(["a"]);
    move(120, 120, screen.getByTestId("project-label"));
    expect(screen.getByTestId("project").dataset.state).toBe("invalid");
    expect(screen.getByRole("status").textContent).toContain("Already in “Taxes: 2024”");
    release(120, 120);
    expect(bridge.sent("captures_move")).toEqual([]);

    press(["a", "b"]);
    move(120, 120, screen.getByTestId("project"));
    expect(screen.getByTestId("project").dataset.state).toBe("valid");
    release(120, 120);
    await waitFor(
      () => expect(bridge.sent("captures_move")).toEqual([{ ids: ["a", "b"], project: "Taxes: 2024", via: "drag" }]),
      WAIT,
    );
  });

  it("adds to a collection, but not what is already in it", async () => {
    press(["a"]);
    move(130, 130, screen.getByTestId("collection"));
    release(130, 130);
    press(["a", "b"]);
    move(130, 130, screen.getByTestId("collection"));
    expect(screen.getByRole("status").textContent).toContain("Add 2 captures to “Picks”");
    release(130, 130);
    await waitFor(
      () => expect(bridge.sent("collection_add")).toEqual([{ id: "c1", captureIds: ["a", "b"], via: "drag" }]),
      WAIT,
    );
  });

  it("cancels on Escape without letting the key reach other handlers", () => {
    const other = vi.fn();
    window.addEventListener("keydown", other);
    press(["b"]);
    move(120, 120, screen.getByTestId("project"));
    act(() => {
      fireEvent.keyDown(window, { key: "Escape" });
    });
    window.removeEventListener("keydown", other);
    expect(other).not.toHaveBeenCalled();
    expect(drag.drag).toBeNull();
    release(120, 120);
    expect(bridge.sent("captures_move")).toEqual([]);
  });

  it("hands the captures over once when the pointer leaves the window", async () => {
    press(["a", "b"]);
    move(120, 120);
    move(-5, 120);
    move(-50, 120);
    release(-50, 120);
    expect(drag.drag).toBeNull();
    await waitFor(() => expect(bridge.sent("captures_drag_out")).toEqual([{ ids: ["a", "b"] }]), WAIT);
  });

  it("never starts with another button or nothing to drag", () => {
    press(["a"], 2);
    move(150, 150);
    press([]);
    move(160, 160);
    expect(drag.drag).toBeNull();
  });
});
