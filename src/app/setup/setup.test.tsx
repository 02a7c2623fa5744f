import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setChoice } from "../i18n";
import { PhaseRouter } from "../PhaseRouter";
import { installFakeBridge, type FakeBridge, type Handler } from "../testing/fakeBridge";
import { renderInSession } from "../testing/renderPage";

vi.mock("../dialogs/folderPicker", () => import("../testing/pickerWithoutFocusReturn"));

const SEEN = {
  settings: { glimbraFolder: null, folderSetupCompleted: false },
  productOnboardingSeen: true,
  folderStatus: null,
};
const GLIMBRA = { path: "/home/u/Downloads/Glimbra", friendlyPath: "Downloads / Glimbra" };
const SHOTS = { path: "/home/u/Pictures/Screenshots", friendlyPath: "Pictures / Screenshots" };
const SETTINGS_DENIED =
  "Glimbra Pro can’t read your settings right now because the system is not letting Glimbra Pro open the file where it keeps it. Nothing has been lost, and nothing will be saved over it. Glimbra Pro keeps trying, and changes can be saved again as soon as it can read the file.";
const OVERLAP =
  "The Glimbra folder and the Screenshots folder must be separate folders, with neither one inside the other, so no capture is counted twice. Please choose another folder.";

let bridge: FakeBridge;

function setUp(handlers: Record<string, Handler>, launch: unknown = SEEN) {
  bridge = installFakeBridge({
    launch_state: () => launch,
    analytics_track: () => null,
    detect_glimbra_folder: () => null,
    setup_screenshots: () => ({ connected: null, detected: null }),
    screenshots_check: () => null,
    choose_glimbra_folder: () => ({}),
    downloads_folder: () => null,
    library_status: () => ({ isOpen: false, isScanning: false, thumbnailCacheBytes: 0 }),
    screenshots_state: () => ({ status: "notConnected", suggestedPath: null }),
    update_status: () => ({ enabled: false, available: false, current: "1.0.1", installing: false }),
    ...handlers,
  });
  renderInSession(<PhaseRouter />);
}

const button = (name: string) => screen.getByRole("button", { name });

beforeEach(() => setChoice("en"));
afterEach(() => {
  cleanup();
  bridge.uninstall();
});

describe("FolderSetupScreen", () => {
  it("offers the folder found in Downloads and adopts it with the Screenshots folder connected before a visit to Settings", async () => {
    setUp({ detect_glimbra_folder: () => GLIMBRA, setup_screenshots: () => ({ connected: null, detected: SHOTS }) });
    await screen.findByRole("heading", { name: "We found your Glimbra folder" });
    expect(screen.getByText("Downloads / Glimbra").getAttribute("title")).toBe(GLIMBRA.path);
    await waitFor(() => expect(document.activeElement).toBe(button("Start organising")));
    const connect = await screen.findByRole("button", { name: "Connect" });
    connect.focus();
    fireEvent.click(connect);
    await screen.findByText("Connected");
    // Connect gives way to Change…, which takes the focus.
    await waitFor(() => expect(document.activeElement).toBe(button("Change…")));
    expect(bridge.sent("screenshots_check")).toEqual([{ path: SHOTS.path, pendingGlimbra: GLIMBRA.path }]);
    expect(bridge.sent("choose_glimbra_folder")).toEqual([]);
    fireEvent.keyDown(window, { key: ",", code: "Comma", ctrlKey: true });
    await screen.findByRole("heading", { name: "Settings", level: 1 });
    fireEvent.keyDown(window, { key: "ArrowLeft", altKey: true });
    await screen.findByText("Connected");
    fireEvent.click(button("Start organising"));
    await waitFor(() => expect(document.querySelector(".folder-setup")).toBeNull());
    expect(bridge.sent("choose_glimbra_folder")).toEqual([
      { path: GLIMBRA.path, fromSetup: true, screenshots: SHOTS.path },
    ]);
    const steps = bridge
      .sent("analytics_track")
      .map((call) => call.event as { name: string; props: { step: string } })
      .filter((event) => event.name === "onboarding_progressed")
      .map((event) => event.props.step);
    expect(steps).toEqual(["folder_detected_used", "screenshots_connected"]);
  });

  it("asks to choose when Downloads has no Glimbra folder, and Scan again finds one created since", async () => {
    let found: typeof GLIMBRA | null = null;
    setUp({ detect_glimbra_folder: () => found });
    await screen.findByText("No Glimbra folder in Downloads");
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Choose where Glimbra lives");
    expect(screen.queryByRole("button", { name: "Start organising" })).toBeNull();
    await waitFor(() => expect(document.activeElement).toBe(button("Choose Glimbra Folder")));
    const asked = bridge.sent("setup_screenshots").length;
    found = GLIMBRA;
    fireEvent.click(button("Scan again"));
    await screen.findByRole("heading", { name: "We found your Glimbra folder" });
    await waitFor(() => expect(bridge.sent("setup_screenshots").length).toBe(asked + 1));
  });

  it("shows a refused Screenshots folder translated, and saves nothing", async () => {
    setUp({
      detect_glimbra_folder: () => GLIMBRA,
      setup_screenshots: () => ({ connected: null, detected: null }),
      "plugin:dialog|open": () => "/home/u/Downloads/Glimbra/shots",
      screenshots_check: () => {
        throw new Error(OVERLAP);
      },
    });
    await screen.findByRole("heading", { name: "We found your Glimbra folder" });
    act(() => setChoice("de"));
    fireEvent.click(await screen.findByRole("button", { name: "Ordner wählen …" }));
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toContain("Der Glimbra-Ordner und der Screenshots-Ordner");
    expect(bridge.sent("plugin:dialog|open")[0]).toMatchObject({ title: "Screenshots-Ordner auswählen" });
    expect(bridge.sent("choose_glimbra_folder")).toEqual([]);
    expect(screen.queryByText("Verbunden")).toBeNull();
  });

  it("shows a picked Screenshots folder by its full path and passes it on only when the Glimbra folder is chosen", async () => {
    setUp({
      setup_screenshots: () => ({ connected: null, detected: null }),
      "plugin:dialog|open": (args) =>
        args.title === "Choose your Screenshots folder" ? "/data/Shots" : "/data/Glimbra",
    });
    fireEvent.click(await screen.findByRole("button", { name: "Choose Folder…" }));
    await screen.findByText("/data/Shots");
    await waitFor(() => expect((button("Choose Glimbra Folder") as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(button("Choose Glimbra Folder"));
    await waitFor(() => expect(bridge.sent("choose_glimbra_folder")).toHaveLength(1));
    expect(bridge.sent("choose_glimbra_folder")[0]).toEqual({
      path: "/data/Glimbra",
      fromSetup: true,
      screenshots: "/data/Shots",
    });
  });

  it("shows a Screenshots folder connected earlier without passing it on", async () => {
    setUp({
      setup_screenshots: () => ({ connected: SHOTS, detected: null }),
      "plugin:dialog|open": () => "/data/Glimbra",
    });
    await screen.findByText("Pictures / Screenshots");
    await screen.findByText("No Glimbra folder in Downloads");
    expect(screen.getByText("Connected")).toBeTruthy();
    expect(button("Change…")).toBeTruthy();
    fireEvent.click(button("Choose Glimbra Folder"));
    await waitFor(() => expect(bridge.sent("choose_glimbra_folder")).toHaveLength(1));
    expect(bridge.sent("choose_glimbra_folder")[0].screenshots).toBeNull();
  });

  it("shows a refused Glimbra folder and keeps the set-up", async () => {
    setUp({
      "plugin:dialog|open": () => "/data/shot.png",
      choose_glimbra_folder: () => {
        throw new Error("That is a file, not a folder. Please choose a folder.");
      },
    });
    await screen.findByText("No Glimbra folder in Downloads");
    fireEvent.click(button("Choose Glimbra Folder"));
    expect((await screen.findByRole("alert")).textContent).toBe(
      "That is a file, not a folder. Please choose a folder.",
    );
    expect(document.querySelector(".folder-setup")).not.toBeNull();
  });

  it("opens Settings in place with Ctrl+, (not from a text field) and goes back with Alt+Left", async () => {
    setUp({});
    await screen.findByRole("heading", { name: "Choose where Glimbra lives" });
    // The heading may be drawn before the screen's effects have run; the focus moved once detection ended comes
    // after them, so the shortcut is listened to by then.
    await waitFor(() => expect(document.activeElement).toBe(button("Choose Glimbra Folder")));
    const field = document.createElement("input");
    document.body.append(field);
    fireEvent.keyDown(field, { key: ",", code: "Comma", ctrlKey: true });
    field.remove();
    expect(screen.queryByRole("heading", { name: "Settings", level: 1 })).toBeNull();
    const shortcut = fireEvent.keyDown(window, { key: ",", code: "Comma", ctrlKey: true });
    expect(shortcut).toBe(false);
    await screen.findByRole("heading", { name: "Settings", level: 1 });
    expect(screen.getByRole("button", { name: "Settings" }).getAttribute("aria-current")).toBe("page");
    fireEvent.keyDown(window, { key: "ArrowLeft", altKey: true });
    await screen.findByRole("heading", { name: "Choose where Glimbra lives" });
  });

  it("keeps Projects and Collections closed until there is a folder", async () => {
    setUp({});
    const projects = await screen.findByRole("button", { name: "Projects" });
    expect((projects as HTMLButtonElement).disabled).toBe(true);
    expect(projects.getAttribute("title")).toBe("Available after you choose your Glimbra folder.");
    expect(screen.getByRole("navigation", { name: "Glimbra Pro" })).toBeTruthy();
  });
});

describe("FolderUnavailableScreen", () => {
  const MISSING = {
    settings: { glimbraFolder: "/home/u/Glimbra/", folderSetupCompleted: true },
    productOnboardingSeen: true,
    folderStatus: "notAFolder",
  };

  it("names the folder, focuses Reconnect and chooses the folder again", async () => {
    setUp({ "plugin:dialog|open": () => "/data/Glimbra", detect_glimbra_folder: () => null }, MISSING);
    await screen.findByRole("heading", { level: 1, name: "Glimbra folder unavailable" });
    expect(screen.getByText("“Glimbra” is not a folder.")).toBeTruthy();
    expect(document.querySelector(".folder-unavailable__path")?.textContent).toBe("/home/u/Glimbra/");
    await waitFor(() => expect(document.activeElement).toBe(button("Reconnect Glimbra Folder")));
    fireEvent.click(button("Reconnect Glimbra Folder"));
    await waitFor(() => expect(document.querySelector(".folder-unavailable")).toBeNull());
    expect(bridge.sent("choose_glimbra_folder")).toEqual([
      { path: "/data/Glimbra", fromSetup: false, screenshots: null },
    ]);
  });

  it("offers only Try Again when the settings cannot be read, and recovers when they can", async () => {
    const problem = SETTINGS_DENIED;
    let readable = false;
    setUp({
      launch_state: () => {
        if (!readable) throw new Error(problem);
        return SEEN;
      },
    });
    await screen.findByRole("heading", { level: 1, name: "Settings unavailable" });
    expect(screen.getAllByRole("button").map((element) => element.textContent)).toEqual(["Try Again"]);
    expect(document.querySelector(".folder-unavailable__text")?.textContent).toBe(problem);
    act(() => setChoice("de"));
    expect(document.querySelector(".folder-unavailable__text")?.textContent).toMatch(
      /^Glimbra Pro kann Ihre Einstellungen/,
    );
    readable = true;
    fireEvent.click(button("Erneut versuchen"));
    await waitFor(() => expect(document.querySelector(".folder-setup")).not.toBeNull());
  });
});
