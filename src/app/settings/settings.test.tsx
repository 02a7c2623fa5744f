import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setChoice, writeLocalValue } from "../i18n";
import { installFakeBridge, type FakeBridge, type Handler } from "../testing/fakeBridge";
import { renderInSession } from "../testing/renderPage";
import { folderStatusText, screenshotsSectionModel } from "./model";
import { SettingsPage } from "./SettingsPage";

vi.mock("../dialogs/folderPicker", () => import("../testing/pickerWithoutFocusReturn"));

const LAUNCH = {
  settings: { glimbraFolder: "/home/u/Downloads/Glimbra", folderSetupCompleted: true },
  productOnboardingSeen: true,
  folderStatus: "available",
};
const OPEN_LIBRARY = {
  isOpen: true,
  isScanning: false,
  lastScannedAt: Date.UTC(2025, 0, 5, 15, 4),
  captureCount: 1234,
  projectCount: 7,
  folderBytes: 1_500_000,
  freeBytes: 2_250_000_000,
  thumbnailCacheBytes: 12_000,
};
const CONNECTED = {
  status: "connected",
  path: "/home/u/Pictures/Screenshots",
  hasScanned: true,
  captures: [{}, {}, {}],
};
const SETTINGS_LOCKED =
  "Glimbra Pro can’t read your settings right now because another app is using the file where Glimbra Pro keeps it (often antivirus or backup software). Nothing has been lost, and nothing will be saved over it. Glimbra Pro keeps trying, and changes can be saved again as soon as it can read the file.";

let bridge: FakeBridge;
const onClose = vi.fn();

function showSettings(handlers: Record<string, Handler> = {}) {
  bridge = installFakeBridge({
    launch_state: () => LAUNCH,
    screenshots_state: () => CONNECTED,
    library_status: () => OPEN_LIBRARY,
    update_status: () => ({ enabled: true, available: false, current: "1.0.1", installing: false, version: null }),
    "plugin:app|version": () => "1.0.1",
    ...handlers,
  });
  return renderInSession(<SettingsPage onClose={onClose} />);
}

function section(id: string) {
  const element = document.getElementById(`settings-${id}`);
  if (!element) throw new Error(`no section ${id}`);
  return within(element);
}

const enabled = (name: string, scope: Pick<typeof screen, "getByRole"> = screen) =>
  !(scope.getByRole("button", { name }) as HTMLButtonElement).disabled;

async function flush() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

beforeEach(() => {
  setChoice("en");
  window.localStorage.clear();
  onClose.mockReset();
});
afterEach(() => {
  cleanup();
  bridge?.uninstall();
  vi.useRealTimers();
});

describe("what the sections say", () => {
  it.each([
    ["available", "Available"],
    ["missing", "Can’t be found"],
    ["notAFolder", "Not a folder"],
    ["unreadable", "Can’t be opened"],
    ["overlapping", "Overlaps the Screenshots folder"],
    [null, "No folder selected"],
  ] as const)("the folder status %s reads %s", (status, text) => {
    expect(folderStatusText(status)).toBe(text);
  });

  it.each([
    [
      "a scanned connected folder",
      { status: "connected", path: "/p/Screens", hasScanned: true, count: 1234 },
      ["/p/Screens", [["Screenshots found", "1,234"]], ["Sync Now", "Change Folder…", "Disconnect"]],
    ],
    [
      "a connected folder not scanned yet",
      { status: "connected", path: "/p/Screens", hasScanned: false, count: 0 },
      ["/p/Screens", [], ["Sync Now", "Change Folder…", "Disconnect"]],
    ],
    [
      "a folder that needs reconnecting",
      { status: "needsReconnect", path: "/p/Gone", reason: "x", overlaps: false },
      ["Needs reconnecting", [["Folder", "/p/Gone"]], ["Try Again", "Reconnect…", "Disconnect"]],
    ],
    [
      "no folder connected",
      { status: "notConnected", suggestedPath: "/p" },
      ["Not connected", [], ["Connect Screenshots Folder…"]],
    ],
  ] as const)("the Screenshots section for %s", (_, state, [status, rows, buttons]) => {
    const model = screenshotsSectionModel(state, (count) => count.toLocaleString("en-US"));
    expect([model.status, model.rows, model.buttons.map((button) => button.label)]).toEqual([status, rows, buttons]);
  });

  it("gives the reason for reconnecting in the page's language", () => {
    setChoice("de");
    const reason = "The folder can’t be found. It may have been moved, renamed or deleted.";
    const model = screenshotsSectionModel({ status: "needsReconnect", path: "/p", reason, overlaps: false });
    expect(model.note).toBe(
      "Der Ordner wurde nicht gefunden. Möglicherweise wurde er verschoben, umbenannt oder gelöscht.",
    );
  });
});

describe("SettingsPage", () => {
  it("shows the library, storage and About facts", async () => {
    showSettings();
    await waitFor(() => expect(section("library").getByText("1,234")).toBeTruthy());
    expect(section("library").getByText("7")).toBeTruthy();
    expect(section("storage-on-this-pc").getByText("1.5 MB")).toBeTruthy();
    expect(section("storage-on-this-pc").getByText("2.25 GB")).toBeTruthy();
    expect(section("storage-on-this-pc").getByText("12 KB")).toBeTruthy();
    expect(section("glimbra-folder").getByText("/home/u/Downloads/Glimbra")).toBeTruthy();
    expect(section("glimbra-folder").getByText("Available")).toBeTruthy();
    expect(section("screenshots").getByText("3")).toBeTruthy();
    await waitFor(() => expect(section("about").getByText("Version 1.0.1")).toBeTruthy());
    expect(section("about").getByText("Linux")).toBeTruthy();
    expect(section("about").getByText("Glimbra Pro is up to date.")).toBeTruthy();
    expect(document.activeElement?.textContent).toBe("Dark");
  });

  it("says Not yet and Unknown while no library is open, and keeps Rescan Library off", async () => {
    showSettings({
      library_status: () => ({ isOpen: false, isScanning: false, thumbnailCacheBytes: 4_000 }),
      launch_state: () => ({ settings: {}, productOnboardingSeen: true }),
    });
    await waitFor(() => expect(section("storage-on-this-pc").getByText("4 KB")).toBeTruthy());
    expect(section("library").getAllByText("Not yet")).toHaveLength(3);
    expect(section("storage-on-this-pc").getAllByText("Unknown")).toHaveLength(2);
    expect(enabled("Rescan Library")).toBe(false);
    expect(section("glimbra-folder").getByText("No folder selected")).toBeTruthy();
    expect(enabled("Show in File Manager")).toBe(false);
  });

  it("asks three things together, again on every library or Screenshots event, and the library every 5 s", async () => {
    vi.useFakeTimers();
    showSettings();
    await flush();
    const counts = () => ["launch_state", "screenshots_state", "library_status"].map((cmd) => bridge.sent(cmd).length);
    const [launch, shots, library] = counts();
    expect([shots, library]).toEqual([1, 1]);
    for (const event of [
      "library-scanning",
      "library-changed",
      "library-unavailable",
      "screenshots-changed",
      "screenshots-scanning",
    ]) {
      act(() => bridge.emit(event, true));
    }
    await flush();
    expect(counts()).toEqual([launch + 5, shots + 5, library + 5]);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(10_000);
    });
    expect(counts()).toEqual([launch + 5, shots + 5, library + 7]);
  });

  it("shows Scanning… as soon as the library starts scanning", async () => {
    let scanning = false;
    showSettings({ library_status: () => ({ ...OPEN_LIBRARY, isScanning: scanning }) });
    await waitFor(() => expect(section("library").getByRole("status").textContent).not.toBe("Scanning…"));
    scanning = true;
    act(() => bridge.emit("library-scanning", true));
    await waitFor(() => expect(section("library").getByRole("status").textContent).toBe("Scanning…"));
    expect(enabled("Rescan Library")).toBe(false);
  });

  it("clears the thumbnail cache and shows its new size until the page is opened again", async () => {
    let cache = 12_000;
    const first = showSettings({
      library_status: () => ({ ...OPEN_LIBRARY, thumbnailCacheBytes: cache }),
      thumbnails_clear: () => {
        cache = 900;
        return cache;
      },
    });
    await waitFor(() => expect(section("storage-on-this-pc").getByText("12 KB")).toBeTruthy());
    fireEvent.click(screen.getByRole("button", { name: "Clear Thumbnail Cache" }));
    await waitFor(() => expect(section("storage-on-this-pc").getByText("900 bytes")).toBeTruthy());
    expect(enabled("Cleared")).toBe(false);
    first.unmount();
    bridge?.uninstall();
    showSettings();
    await waitFor(() => expect(enabled("Clear Thumbnail Cache")).toBe(true));
  });

  it("shows an action's failure under its section, translated, until the action runs again", async () => {
    let refuse = true;
    showSettings({
      library_rescan: () => {
        if (refuse) throw new Error("The library is not open.");
        return null;
      },
    });
    await waitFor(() => expect(enabled("Rescan Library")).toBe(true));
    act(() => setChoice("de"));
    fireEvent.click(screen.getByRole("button", { name: "Bibliothek neu einlesen" }));
    const alert = await section("library").findByRole("alert");
    expect(alert.textContent).toBe("Die Bibliothek ist nicht geöffnet.");
    refuse = false;
    fireEvent.click(screen.getByRole("button", { name: "Bibliothek neu einlesen" }));
    await waitFor(() => expect(section("library").queryByRole("alert")).toBeNull());
  });

  it("keeps the update button off while any action runs, the Screenshots buttons only during their own", async () => {
    showSettings();
    await waitFor(() => expect(enabled("Check for Updates")).toBe(true));
    const sync = bridge.hold("screenshots_sync");
    fireEvent.click(screen.getByRole("button", { name: "Sync Now" }));
    expect(enabled("Disconnect")).toBe(false);
    expect(enabled("Check for Updates")).toBe(false);
    expect(enabled("Rescan Library")).toBe(true);
    await act(async () => sync.release({ added: 0 }));
    await waitFor(() => expect(enabled("Disconnect")).toBe(true));
    expect(enabled("Check for Updates")).toBe(true);
  });

  it("connects a picked Screenshots folder, and a cancelled picker is no error", async () => {
    let picked: string | null = null;
    showSettings({
      screenshots_state: () => ({ status: "notConnected", suggestedPath: "/home/u/Pictures" }),
      "plugin:dialog|open": () => picked,
      screenshots_connect: () => CONNECTED,
    });
    const connect = await screen.findByRole("button", { name: "Connect Screenshots Folder…" });
    const asked = bridge.sent("screenshots_state").length;
    fireEvent.click(connect);
    await waitFor(() => expect(bridge.sent("screenshots_state").length).toBe(asked + 1));
    expect(section("screenshots").queryByRole("alert")).toBeNull();
    expect(bridge.sent("plugin:dialog|open")[0]).toEqual({
      directory: true,
      multiple: false,
      title: "Choose your Screenshots folder",
      defaultPath: "/home/u/Pictures",
    });
    picked = "/data/Screens";
    fireEvent.click(connect);
    await waitFor(() => expect(bridge.sent("screenshots_connect")).toEqual([{ path: "/data/Screens" }]));
  });

  it("while the settings cannot be read: says why, blocks folder changes and the reset, and sends the theme again once they can", async () => {
    vi.useFakeTimers();
    writeLocalValue("appearancePreference", "light");
    let readable = false;
    showSettings({
      launch_state: () => {
        if (!readable) throw new Error(SETTINGS_LOCKED);
        return LAUNCH;
      },
    });
    await flush();
    expect(screen.getAllByRole("alert")[0].textContent).toBe(SETTINGS_LOCKED);
    expect(enabled("Change Folder…", section("glimbra-folder"))).toBe(false);
    for (const name of ["Reset Onboarding…", "Sync Now", "Disconnect"]) expect(enabled(name)).toBe(false);
    const appearanceSent = bridge.sent("set_appearance").length;
    const asked = bridge.sent("screenshots_state").length;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5_000);
    });
    expect(bridge.sent("screenshots_state").length).toBe(asked + 1);
    readable = true;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5_000);
    });
    expect(screen.queryByText(SETTINGS_LOCKED)).toBeNull();
    expect(enabled("Change Folder…", section("glimbra-folder"))).toBe(true);
    expect(bridge.sent("set_appearance").slice(appearanceSent)).toEqual([{ appearance: "light" }]);
  });

  it("closes on Escape, from the language list too, but Escape in the reset question closes only the question", async () => {
    showSettings({ reset_onboarding: () => null });
    fireEvent.click(await screen.findByRole("button", { name: "Reset Onboarding…" }));
    const question = await screen.findByRole("dialog", { name: "Show onboarding again?" });
    expect(document.activeElement?.textContent).toBe("Cancel");
    fireEvent.keyDown(question, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Reset Onboarding…" }));
    fireEvent.click(await screen.findByRole("button", { name: "Show Onboarding" }));
    await waitFor(() => expect(bridge.sent("reset_onboarding")).toHaveLength(1));
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(screen.getByRole("combobox", { name: "Language" }), { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("chooses the theme with the arrow keys and reports a language choice", async () => {
    showSettings({ analytics_track: () => null });
    const dark = await screen.findByRole("radio", { name: "Dark" });
    expect(dark.tabIndex).toBe(0);
    fireEvent.keyDown(dark, { key: "ArrowLeft" });
    await waitFor(() =>
      expect(screen.getByRole("radio", { name: "System" }).getAttribute("aria-checked")).toBe("true"),
    );
    expect(screen.getByRole("radio", { name: "Dark" }).tabIndex).toBe(-1);
    await waitFor(() => expect(bridge.sent("set_appearance").at(-1)).toEqual({ appearance: "system" }));
    fireEvent.change(screen.getByRole("combobox", { name: "Language" }), { target: { value: "pt-BR" } });
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Configurações");
    await waitFor(() =>
      expect(bridge.sent("analytics_track")).toContainEqual({
        event: { name: "setting_changed", props: { key: "language", value: "pt_br" } },
        count: 1,
      }),
    );
  });

  it("offers the update found and installs it from the About section", async () => {
    showSettings({
      update_status: () => ({ enabled: true, available: true, current: "1.0.1", installing: false, version: "1.2.0" }),
      update_install: () => {
        throw new Error("The update could not be installed. Try again later.");
      },
    });
    fireEvent.click(await screen.findByRole("button", { name: "Update Now" }));
    expect(await section("about").findByRole("alert")).toBeTruthy();
    expect(section("about").getByText("Version 1.2.0 is available.")).toBeTruthy();
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
