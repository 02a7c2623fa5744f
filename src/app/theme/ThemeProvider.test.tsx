import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type Call } from "../testing/fakeBridge";
import { ThemeProvider, useTheme, type Preference } from ".";

type Message = Call;

// The program window as the page sees it: the window's theme follows the system unless the page forced one.
function installWindow(systemTheme: "dark" | "light", fail = false) {
  let forced: unknown = null;
  const bridge = installFakeBridge({
    "plugin:window|set_theme": (args) => {
      forced = args.value;
      return null;
    },
    "plugin:window|theme": () => forced ?? systemTheme,
  });
  if (fail) {
    for (const cmd of [
      "set_appearance",
      "plugin:window|set_theme",
      "plugin:window|theme",
      "plugin:window|set_background_color",
    ]) {
      bridge.fail(cmd, "The settings file can\u2019t be written.");
    }
  }
  return bridge.calls;
}

// The web view's colour-scheme query, with a way to flip the system theme.
function installSystemScheme(light: boolean) {
  const listeners = new Set<(event: { matches: boolean }) => void>();
  const query = {
    get matches() {
      return light;
    },
    addEventListener: (_: string, listener: (event: { matches: boolean }) => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: (event: { matches: boolean }) => void) => listeners.delete(listener),
  };
  vi.stubGlobal(
    "matchMedia",
    vi.fn((q: string) => (q === "(prefers-color-scheme: light)" ? query : { matches: false })),
  );
  return (nowLight: boolean) => {
    light = nowLight;
    for (const listener of [...listeners]) listener({ matches: nowLight });
  };
}

let choose: (preference: Preference) => void = () => {};

function Probe() {
  const { preference, resolvedTheme, setPreference } = useTheme();
  choose = setPreference;
  return <p data-testid="theme">{`${preference} ${resolvedTheme}`}</p>;
}

async function start() {
  const view = render(
    <ThemeProvider>
      <Probe />
    </ThemeProvider>,
  );
  await act(async () => {});
  return view;
}

function shown() {
  return screen.getByTestId("theme").textContent;
}

function pageTheme() {
  return document.documentElement.getAttribute("data-theme");
}

function sent(calls: Message[], cmd: string) {
  return calls.filter((call) => call.cmd === cmd).map((call) => call.args);
}

function lastBackground(calls: Message[]) {
  return sent(calls, "plugin:window|set_background_color").at(-1)?.color;
}

async function systemTurns(theme: "dark" | "light") {
  await act(async () => window.__glimbraDeliver?.(JSON.stringify({ event: "theme-changed", payload: theme })));
}

beforeEach(() => {
  window.localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
  installSystemScheme(false);
});

afterEach(() => {
  cleanup();
  delete window.webkit;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("ThemeProvider in the program window", () => {
  it("starts dark on a first start and tells the back end and the window so", async () => {
    const calls = installWindow("light");
    await start();
    expect(shown()).toBe("dark dark");
    expect(pageTheme()).toBe("dark");
    expect(sent(calls, "set_appearance")).toEqual([{ appearance: "dark" }]);
    expect(sent(calls, "plugin:window|set_theme")).toEqual([{ label: "main", value: "dark" }]);
    expect(sent(calls, "plugin:window|set_background_color")).toEqual([{ label: "main", color: "#242725" }]);
    expect(sent(calls, "plugin:window|theme")).toEqual([]);
  });

  it.each(["blue", "Light", "", "system "])("counts the stored value %j as dark", async (stored) => {
    window.localStorage.setItem("appearancePreference", stored);
    const calls = installWindow("light");
    await start();
    expect(shown()).toBe("dark dark");
    expect(sent(calls, "set_appearance")).toEqual([{ appearance: "dark" }]);
  });

  it("follows a light system with the preference system, and turns dark with it without a restart", async () => {
    window.localStorage.setItem("appearancePreference", "system");
    const calls = installWindow("light");
    await start();
    expect(shown()).toBe("system light");
    expect(pageTheme()).toBe("light");
    expect(sent(calls, "set_appearance")).toEqual([{ appearance: "system" }]);
    expect(sent(calls, "plugin:window|set_theme")).toEqual([{ label: "main", value: null }]);
    expect(lastBackground(calls)).toBe("#ffffff");

    await systemTurns("dark");
    expect(pageTheme()).toBe("dark");
    expect(lastBackground(calls)).toBe("#242725");
  });

  it("takes the window's answer over the web view's query for the system theme", async () => {
    window.localStorage.setItem("appearancePreference", "system");
    installSystemScheme(false);
    installWindow("light");
    await start();
    expect(shown()).toBe("system light");
  });

  it("forces light when chosen on a dark system, stores it and keeps it when the system changes", async () => {
    const calls = installWindow("dark");
    await start();
    await act(async () => choose("light"));
    expect(window.localStorage.getItem("appearancePreference")).toBe("light");
    expect(shown()).toBe("light light");
    expect(pageTheme()).toBe("light");
    expect(sent(calls, "set_appearance")).toEqual([{ appearance: "dark" }, { appearance: "light" }]);
    expect(sent(calls, "plugin:window|set_theme").at(-1)).toEqual({ label: "main", value: "light" });
    expect(lastBackground(calls)).toBe("#ffffff");

    await systemTurns("dark");
    expect(pageTheme()).toBe("light");
  });

  it("asks the window for the system theme when the user switches to system", async () => {
    const calls = installWindow("light");
    await start();
    await act(async () => choose("system"));
    expect(sent(calls, "plugin:window|set_theme").at(-1)).toEqual({ label: "main", value: null });
    expect(sent(calls, "plugin:window|theme")).toEqual([{ label: "main" }]);
    expect(pageTheme()).toBe("light");
  });

  it("ignores theme events that are not a theme, and stops listening when it goes away", async () => {
    window.localStorage.setItem("appearancePreference", "system");
    const calls = installWindow("dark");
    const view = await start();
    await act(async () =>
      window.__glimbraDeliver?.(JSON.stringify({ event: "theme-changed", payload: { theme: "light" } })),
    );
    expect(pageTheme()).toBe("dark");
    const before = calls.length;
    view.unmount();
    await systemTurns("light");
    expect(pageTheme()).toBe("dark");
    expect(calls.length).toBe(before);
  });

  it("still shows the chosen theme when every back-end call fails", async () => {
    window.localStorage.setItem("appearancePreference", "light");
    installWindow("dark", true);
    await start();
    expect(shown()).toBe("light light");
    expect(pageTheme()).toBe("light");
  });
});

describe("ThemeProvider without the program", () => {
  it("works from local storage and the browser's colour scheme, following its changes", async () => {
    window.localStorage.setItem("appearancePreference", "system");
    const systemTurnsLight = installSystemScheme(true);
    await start();
    expect(pageTheme()).toBe("light");
    await act(async () => systemTurnsLight(false));
    expect(pageTheme()).toBe("dark");
    await act(async () => choose("light"));
    expect(pageTheme()).toBe("light");
    expect(window.localStorage.getItem("appearancePreference")).toBe("light");
  });

  it("keeps a choice for the page's life when storage refuses it", async () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    await start();
    expect(shown()).toBe("dark dark");
    await act(async () => choose("light"));
    expect(shown()).toBe("light light");
  });
});

it("useTheme outside ThemeProvider throws", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  expect(() => render(<Probe />)).toThrow("useTheme must be used inside ThemeProvider");
});
