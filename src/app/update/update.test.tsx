import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { readLocalValue, setChoice, writeLocalValue } from "../i18n";
import { installFakeBridge, type FakeBridge } from "../testing/fakeBridge";
import { renderInSession } from "../testing/renderPage";
import { REMIND_KEY, UpdateOffer, reminderTime, shouldOffer, updateStatusText, type UpdateStatus } from ".";

const FOUND: UpdateStatus = {
  enabled: true,
  available: true,
  notes: null,
  current: "1.0.1",
  installing: false,
  version: "1.2.0",
};
const NOW = 1_750_000_000_000;

let bridge: FakeBridge;

function showOffer(status: unknown = { ...FOUND, available: false, version: null }) {
  bridge = installFakeBridge({ launch_state: () => ({}), update_status: () => status });
  renderInSession(<UpdateOffer />);
}

const dialog = () => screen.queryByRole("dialog", { name: "Update available" });

beforeEach(() => {
  setChoice("en");
  window.localStorage.clear();
});
afterEach(() => {
  cleanup();
  bridge?.uninstall();
  vi.useRealTimers();
});

describe("the offer test", () => {
  it.each<[string, Partial<UpdateStatus> | null, number | null, boolean]>([
    ["a found update is offered", {}, null, true],
    ["not while installing", { installing: true }, null, false],
    ["not when nothing is available", { available: false }, null, false],
    ["not when updates are not set up", { enabled: false }, null, false],
    ["not without a status", null, null, false],
    ["not before the reminder", {}, NOW + 1, false],
    ["again once the reminder time is reached", {}, NOW, true],
  ])("%s", (_, change, reminder, offered) => {
    expect(shouldOffer(change ? { ...FOUND, ...change } : null, reminder, NOW)).toBe(offered);
  });

  it.each([
    [null, null],
    ["1750000000000", 1_750_000_000_000],
    ["soon", null],
    ["0", null],
    ["-5", null],
    ["Infinity", null],
  ])("reads a stored reminder %j as %j", (stored, time) => {
    expect(reminderTime(stored)).toBe(time);
  });

  it.each<[Partial<UpdateStatus> | null, string]>([
    [null, ""],
    [{ enabled: false }, "Updates are not set up in this build."],
    [{ installing: true }, "Installing the update…"],
    [{}, "Version 1.2.0 is available."],
    [{ version: null }, "Glimbra Pro is up to date."],
    [{ available: false, version: null }, "Glimbra Pro is up to date."],
  ])("the status line of %j", (change, text) => {
    expect(updateStatusText(change ? { ...FOUND, ...change } : null)).toBe(text);
  });
});

describe("UpdateOffer", () => {
  it("offers an update only once the background check reports it", async () => {
    showOffer(FOUND);
    await waitFor(() => expect(bridge.sent("update_status")).toHaveLength(1));
    expect(dialog()).toBeNull();
    act(() => bridge.emit("update-available", FOUND));
    await screen.findByRole("dialog", { name: "Update available" });
    expect(screen.getByText(/Glimbra Pro 1\.2\.0 is ready to install/)).toBeTruthy();
    expect(document.activeElement?.textContent).toBe("Remind Me Later");
  });

  it("keeps an announcement that overtakes the status asked at start", async () => {
    bridge = installFakeBridge({ launch_state: () => ({}) });
    const held = bridge.hold("update_status");
    renderInSession(<UpdateOffer />);
    await waitFor(() => expect(held.pending).toBe(1));
    act(() => bridge.emit("update-available", FOUND));
    await act(async () => held.release({ ...FOUND, available: false, version: null }));
    expect(dialog()).not.toBeNull();
  });

  it.each([
    ["while installing", { ...FOUND, installing: true }],
    ["with nothing available", { ...FOUND, available: false }],
    ["without a version", { ...FOUND, version: null }],
  ])("offers nothing %s", async (_, payload) => {
    showOffer();
    await waitFor(() => expect(bridge.sent("update_status")).toHaveLength(1));
    act(() => bridge.emit("update-available", payload));
    expect(dialog()).toBeNull();
  });

  it("waits a day after Remind Me Later, and Escape counts as that", async () => {
    vi.spyOn(Date, "now").mockReturnValue(NOW);
    showOffer();
    act(() => bridge.emit("update-available", FOUND));
    fireEvent.click(await screen.findByRole("button", { name: "Remind Me Later" }));
    expect(dialog()).toBeNull();
    expect(readLocalValue(REMIND_KEY)).toBe(String(NOW + 86_400_000));
    act(() => bridge.emit("update-available", FOUND));
    expect(dialog()).toBeNull();

    writeLocalValue(REMIND_KEY, "not a time");
    act(() => bridge.emit("update-available", FOUND));
    fireEvent.keyDown(await screen.findByRole("dialog", { name: "Update available" }), { key: "Escape" });
    expect(dialog()).toBeNull();
    expect(readLocalValue(REMIND_KEY)).toBe(String(NOW + 86_400_000));
  });

  it("installs with both buttons off, and shows a refusal with them on again", async () => {
    showOffer();
    act(() => bridge.emit("update-available", FOUND));
    const held = bridge.hold("update_install");
    fireEvent.click(await screen.findByRole("button", { name: "Update Now" }));
    await screen.findByText("Installing the update…");
    expect((screen.getByRole("button", { name: "Update Now" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Remind Me Later" }) as HTMLButtonElement).disabled).toBe(true);
    act(() => setChoice("de"));
    await act(async () => held.reject("Glimbra Pro is still working with your files. Try again in a moment."));
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).not.toContain("still working");
    expect((screen.getByRole("button", { name: "Jetzt aktualisieren" }) as HTMLButtonElement).disabled).toBe(false);
  });
});
