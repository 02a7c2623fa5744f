import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MessageDialog } from "../dialogs";
import { LanguageRoot, setChoice } from "../i18n";
import { AppShell, type FrameLibrary } from "./AppShell";
import { NavigationProvider, useNavigation, type Navigation, type NavigationReport } from "./NavigationProvider";
import { NO_MODELS, viewKey, type LibraryModels } from "./views";

let nav: Navigation;
let setModels: (models: LibraryModels) => void = () => {};
let showDialog: (shown: boolean) => void = () => {};

function Content() {
  nav = useNavigation();
  return <p data-testid="view">{viewKey(nav.view)}</p>;
}

function Harness({ library }: { library: Omit<FrameLibrary, "models"> }) {
  const [models, setModelsState] = useState<LibraryModels>(NO_MODELS);
  const [dialog, setDialog] = useState(false);
  setModels = setModelsState;
  showDialog = setDialog;
  return (
    <AppShell
      library={{ ...library, models }}
      sidebar={<button className="sidebar-row">row</button>}
      content={<Content />}
      inspector={<p>inspector</p>}
      overlays={dialog && <MessageDialog title="t" message="m" onClose={() => setDialog(false)} />}
    />
  );
}

function start(reports: NavigationReport[] = []) {
  const library = {
    selection: [] as string[],
    rescan: vi.fn(),
    beginRename: vi.fn(),
    beginNewProject: vi.fn(),
    beginNewCollection: vi.fn(),
  };
  render(
    <LanguageRoot>
      {() => (
        <NavigationProvider onReport={(report) => reports.push(report)}>
          <Harness library={library} />
        </NavigationProvider>
      )}
    </LanguageRoot>,
  );
  return library;
}

const shown = () => screen.getByTestId("view").textContent;
const key = (init: KeyboardEventInit, target: EventTarget = document.body) =>
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));
  });

beforeEach(() => {
  window.localStorage.clear();
  setChoice("en");
});

afterEach(() => cleanup());

describe("navigation", () => {
  it("goes back from Settings to the view before it, and from a detail view to its overview", () => {
    const reports: NavigationReport[] = [];
    start(reports);
    act(() => nav.navigate({ kind: "project", name: "Trips", id: "f1" }));
    act(() => nav.openSettings());
    act(() => nav.openSettings());
    expect(shown()).toBe("settings");
    key({ key: "ArrowLeft", code: "ArrowLeft", altKey: true });
    expect(shown()).toBe("project:f1");
    key({ key: "ArrowLeft", code: "ArrowLeft", altKey: true });
    expect(shown()).toBe("projects");
    let went = true;
    act(() => {
      went = nav.goBack();
    });
    expect(went).toBe(false);
    expect(reports.filter((r) => r.event === "screen_viewed").map((r) => (r as { screen: string }).screen)).toEqual([
      "all_captures",
      "project",
      "settings",
      "settings",
      "project",
      "projects",
    ]);
  });

  it("opens the smart section last shown", () => {
    start();
    act(() => nav.openSmart());
    expect(shown()).toBe("smart:unorganised");
    act(() => nav.navigate({ kind: "smart", section: "rules" }));
    act(() => nav.navigate({ kind: "allCaptures" }));
    act(() => nav.openSettings());
    act(() => nav.openSmart());
    expect(shown()).toBe("smart:rules");
  });

  it("keeps the inspector's visibility, and a hidden column is inert", () => {
    window.localStorage.setItem("showInspector", "false");
    const reports: NavigationReport[] = [];
    start(reports);
    const inspector = screen.getByText("inspector").closest(".column") as HTMLElement;
    expect(inspector.hasAttribute("inert")).toBe(true);
    key({ key: "i", code: "KeyI", ctrlKey: true, altKey: true });
    expect(inspector.hasAttribute("inert")).toBe(false);
    expect(window.localStorage.getItem("showInspector")).toBe("true");
    key({ key: "b", code: "KeyB", ctrlKey: true });
    expect((screen.getByText("row").closest(".column") as HTMLElement).hasAttribute("inert")).toBe(true);
    expect(reports.filter((r) => r.event === "view_changed")).toEqual([
      { event: "view_changed", control: "inspector", value: "shown" },
      { event: "view_changed", control: "sidebar", value: "hidden" },
    ]);
  });

  it("useNavigation outside its provider throws", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Content />)).toThrow("useNavigation must be used inside NavigationProvider");
    vi.restoreAllMocks();
  });
});

describe("the frame", () => {
  it("resizes the inspector from the keyboard and stores the width", () => {
    start();
    const separator = screen.getByRole("separator", { name: "Resize inspector" });
    expect(window.localStorage.getItem("inspectorWidth")).toBe("356");
    fireEvent.keyDown(separator, { key: "ArrowRight" });
    fireEvent.keyDown(separator, { key: "ArrowRight", shiftKey: true });
    expect(separator.getAttribute("aria-valuenow")).toBe("320");
    expect(separator.getAttribute("aria-valuetext")).toBe("320 pixels wide");
    fireEvent.keyDown(separator, { key: "End" });
    expect(window.localStorage.getItem("inspectorWidth")).toBe("460");
  });

  it("drags the sidebar's edge with the pointer, within its bounds", () => {
    start();
    const separator = screen.getByRole("separator", { name: "Resize sidebar" });
    fireEvent.pointerDown(separator, { clientX: 290, pointerId: 1 });
    expect(separator.classList.contains("is-dragging")).toBe(true);
    fireEvent.pointerMove(separator, { clientX: 330, pointerId: 1 });
    expect(separator.getAttribute("aria-valuenow")).toBe("330");
    fireEvent.pointerMove(separator, { clientX: 900, pointerId: 1 });
    fireEvent.pointerUp(separator, { pointerId: 1 });
    expect(separator.getAttribute("aria-valuenow")).toBe("360");
    expect(separator.classList.contains("is-dragging")).toBe(false);
  });

  it("hands the shortcuts to the library, but not from inside a dialog", () => {
    const library = start();
    key({ key: "F5", code: "F5" });
    key({ key: "N", code: "KeyN", ctrlKey: true, shiftKey: true });
    expect(library.rescan).toHaveBeenCalledTimes(1);
    expect(library.beginNewProject).toHaveBeenCalledTimes(1);
    act(() => showDialog(true));
    const ok = screen.getByRole("button", { name: "OK" });
    key({ key: "N", code: "KeyN", ctrlKey: true, shiftKey: true }, ok);
    key({ key: "b", code: "KeyB", ctrlKey: true }, ok);
    expect(library.beginNewProject).toHaveBeenCalledTimes(1);
    expect((screen.getByText("row").closest(".column") as HTMLElement).hasAttribute("inert")).toBe(false);
  });

  it("follows a renamed project and leaves a deleted one once a newer scan lacks it", () => {
    start();
    act(() => setModels({ ...NO_MODELS, projects: [{ id: "f1", name: "Trips" }], indexRevision: 3 }));
    act(() => nav.navigate({ kind: "project", name: "Trips", id: "f1" }));
    act(() => setModels({ ...NO_MODELS, projects: [{ id: "f1", name: "Travel" }], indexRevision: 4 }));
    expect(nav.view).toEqual({ kind: "project", name: "Travel", id: "f1" });
    act(() => nav.navigate({ kind: "project", name: "Fresh" }));
    act(() => setModels({ ...NO_MODELS, projects: [{ id: "f1", name: "Travel" }], indexRevision: 4 }));
    expect(shown()).toBe("project:Fresh");
    act(() => setModels({ ...NO_MODELS, projects: [{ id: "f1", name: "Travel" }], indexRevision: 5 }));
    expect(shown()).toBe("allCaptures");
  });
});
