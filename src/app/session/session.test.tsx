import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageRoot, setChoice } from "../i18n";
import { installFakeBridge, type FakeBridge } from "../testing/fakeBridge";
import { idleLibraryHandlers } from "../testing/libraryBackEnd";
import { renderInSession, SessionProbe } from "../testing/renderPage";
import { LaunchingScreen } from "./LaunchingScreen";
import { PhaseRouter } from "../PhaseRouter";
import { SETTINGS_RETRY_MS, useSession, type FolderOptions, type Session } from "./SessionProvider";

vi.mock("../dialogs/folderPicker", () => import("../testing/pickerWithoutFocusReturn"));

const FIRST_START = {
  settings: { glimbraFolder: null, folderSetupCompleted: false },
  productOnboardingSeen: false,
  folderStatus: null,
};
const SEEN = { ...FIRST_START, productOnboardingSeen: true };
const LIBRARY = {
  settings: { glimbraFolder: "/home/u/Downloads/Glimbra", folderSetupCompleted: true },
  productOnboardingSeen: true,
  folderStatus: "available",
};

let bridge: FakeBridge | null = null;
const session: { current: Session | null } = { current: null };

function start(launch: unknown, handlers: Parameters<typeof installFakeBridge>[0] = {}): FakeBridge {
  bridge = installFakeBridge({
    launch_state: () => launch,
    analytics_track: () => null,
    complete_product_onboarding: () => null,
    choose_glimbra_folder: () => ({}),
    ...handlers,
  });
  renderInSession(<SessionProbe into={session} />);
  return bridge;
}

function current(): Session {
  if (!session.current) throw new Error("no session");
  return session.current;
}

const steps = (fake: FakeBridge) =>
  fake.sent("analytics_track").map((call) => (call.event as { props: { step: string } }).props.step);

async function phaseBecomes(kind: string) {
  await waitFor(() => expect(current().phase.kind).toBe(kind));
}

beforeEach(() => setChoice("en"));
afterEach(() => {
  cleanup();
  bridge?.uninstall();
  bridge = null;
  session.current = null;
  vi.useRealTimers();
});

describe("the start", () => {
  it.each([
    ["a first start shows the story", FIRST_START, "story"],
    ["after the story comes the folder set-up", SEEN, "folderSetup"],
    ["a set-up folder opens the library", LIBRARY, "library"],
  ])("%s", async (_, launch, kind) => {
    start(launch);
    expect(current().phase.kind).toBe("launching");
    await phaseBecomes(kind);
  });

  it("shows the settings problem when the settings cannot be read", async () => {
    const text =
      "Glimbra Pro can’t read your settings because another program is using the file. Close it and try again.";
    start(FIRST_START, {
      launch_state: () => {
        throw new Error(text);
      },
    });
    await waitFor(() => expect(current().phase).toEqual({ kind: "settingsUnavailable", reason: text }));
  });

  it("keeps reading settings that cannot be read, and goes on once they read", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const text = "Glimbra Pro can’t read your settings right now.";
    let readable = false;
    const fake = start(FIRST_START, {
      launch_state: () => {
        if (!readable) throw new Error(text);
        return LIBRARY;
      },
    });
    await waitFor(() => expect(current().phase).toEqual({ kind: "settingsUnavailable", reason: text }));
    for (let tries = 2; tries <= 3; tries++) {
      await act(async () => vi.advanceTimersByTimeAsync(SETTINGS_RETRY_MS));
      await waitFor(() => expect(fake.sent("launch_state")).toHaveLength(tries));
      expect(current().phase.kind).toBe("settingsUnavailable");
    }
    readable = true;
    await act(async () => vi.advanceTimersByTimeAsync(SETTINGS_RETRY_MS));
    await phaseBecomes("library");
    await act(async () => vi.advanceTimersByTimeAsync(SETTINGS_RETRY_MS * 2));
    expect(fake.sent("launch_state")).toHaveLength(4);
  });

  it("announces a folder that cannot be used", async () => {
    start({ ...LIBRARY, folderStatus: "missing" });
    await waitFor(() =>
      expect(current().phase).toEqual({
        kind: "folderUnavailable",
        path: "/home/u/Downloads/Glimbra",
        status: "missing",
      }),
    );
    await waitFor(() =>
      expect(document.querySelector(".visually-hidden")?.textContent).toBe("Glimbra folder unavailable"),
    );
  });

  it("tries again through the launching phase", async () => {
    const fake = start({ ...LIBRARY, folderStatus: "missing" });
    await phaseBecomes("folderUnavailable");
    const held = fake.hold("launch_state");
    act(() => current().retryFolder());
    expect(current().phase.kind).toBe("launching");
    await waitFor(() => expect(held.pending).toBe(1));
    await act(async () => held.release(LIBRARY));
    await phaseBecomes("library");
  });

  it("starts with the story and needs the app for folders when there is no back end", async () => {
    renderInSession(<SessionProbe into={session} />);
    await phaseBecomes("story");
    act(() => current().skipStory());
    await phaseBecomes("folderSetup");
    expect(await current().chooseFolder({ fromSetup: true })).toBe("Choosing a folder needs the Glimbra Pro app.");
    expect(await current().checkSetupScreenshots("/p", null)).toBe("Connecting a folder needs the Glimbra Pro app.");
    expect(await current().setupScreenshots()).toEqual({ connected: null, detected: null });
    expect(await current().detectFolder()).toBeNull();
    act(() => current().retryFolder());
    expect(current().phase.kind).toBe("story");
  });
});

describe("the library phase", () => {
  it("opens the folder's library, a library gone runs the launch again to the folder-unavailable screen, and its volume back brings it back", async () => {
    const fake = installFakeBridge({
      ...idleLibraryHandlers([]),
      launch_state: () => LIBRARY,
      analytics_track: () => null,
    });
    bridge = fake;
    renderInSession(
      <>
        <SessionProbe into={session} />
        <PhaseRouter />
      </>,
    );
    await screen.findByRole("heading", { level: 1, name: "All Captures" }, { timeout: 10_000 });
    await waitFor(() => expect(fake.sent("library_open")).toHaveLength(1));

    fake.answer("launch_state", () => ({ ...LIBRARY, folderStatus: "missing" }));
    act(() => fake.emit("library-unavailable"));
    await screen.findByRole("heading", { level: 1, name: "Glimbra folder unavailable" }, { timeout: 10_000 });
    expect(fake.sent("launch_state")).toHaveLength(2);
    await waitFor(() => expect(fake.sent("library_close")).toHaveLength(1));

    fake.answer("launch_state", () => LIBRARY);
    act(() => fake.emit("library-available"));
    await screen.findByRole("heading", { level: 1, name: "All Captures" }, { timeout: 10_000 });
    expect(fake.sent("launch_state")).toHaveLength(3);
    await waitFor(() => expect(fake.sent("library_open")).toHaveLength(2));
    // Only the folder-unavailable screen listens: in the library the event asks for nothing.
    act(() => fake.emit("library-available"));
    expect(fake.sent("launch_state")).toHaveLength(3);
  });
});

describe("the story", () => {
  it("moves through three pages, then completes and shows the folder set-up", async () => {
    const fake = start(FIRST_START);
    await phaseBecomes("story");
    act(() => current().regressStory());
    act(() => current().advanceStory());
    act(() => current().advanceStory());
    expect(current().storyStep).toBe(2);
    act(() => current().regressStory());
    act(() => current().advanceStory());
    act(() => current().advanceStory());
    await phaseBecomes("folderSetup");
    expect(steps(fake)).toEqual(["story_next", "story_next", "story_back", "story_next", "story_finished"]);
    expect(fake.sent("complete_product_onboarding")).toHaveLength(1);
    expect(current().storyStep).toBe(2);
  });

  it("finishes once when Continue is pressed twice on the last page", async () => {
    const fake = start(FIRST_START);
    await phaseBecomes("story");
    const held = fake.hold("complete_product_onboarding");
    act(() => current().advanceStory());
    act(() => current().advanceStory());
    act(() => current().advanceStory());
    act(() => current().advanceStory());
    await act(async () => held.release(null));
    await phaseBecomes("folderSetup");
    expect(fake.sent("complete_product_onboarding")).toHaveLength(1);
    expect(steps(fake).filter((step) => step === "story_finished")).toHaveLength(1);
  });

  it("ends for now when the back end cannot store that it was seen", async () => {
    const fake = start(FIRST_START);
    fake.fail("complete_product_onboarding", "Glimbra Pro can’t save your settings.");
    await phaseBecomes("story");
    act(() => current().skipStory());
    await phaseBecomes("folderSetup");
    expect(steps(fake)).toEqual(["story_skipped"]);
  });

  it("does nothing outside the story phase", async () => {
    const fake = start(LIBRARY);
    await phaseBecomes("library");
    act(() => current().advanceStory());
    act(() => current().skipStory());
    expect(current().phase.kind).toBe("library");
    expect(fake.sent("complete_product_onboarding")).toHaveLength(0);
  });
});

describe("the Glimbra folder", () => {
  it.each<[string, FolderOptions, string[]]>([
    [
      "a detected folder with Screenshots",
      { fromSetup: true, detected: true, screenshots: "/home/u/Pictures/Screenshots" },
      ["folder_detected_used", "screenshots_connected"],
    ],
    ["a chosen folder without Screenshots", { fromSetup: true }, ["folder_chosen", "screenshots_skipped"]],
    ["a change from Settings", {}, []],
  ])("adopting %s reaches the library and reports in order", async (_, options, reported) => {
    const fake = start(SEEN);
    await phaseBecomes("folderSetup");
    let answer: string | null = "not yet";
    await act(async () => {
      answer = await current().adoptFolder("/data/Glimbra", options);
    });
    expect(answer).toBeNull();
    expect(current().phase).toEqual({ kind: "library", folder: "/data/Glimbra" });
    expect(fake.sent("choose_glimbra_folder")).toEqual([
      { path: "/data/Glimbra", fromSetup: options.fromSetup ?? false, screenshots: options.screenshots ?? null },
    ]);
    expect(steps(fake)).toEqual(reported);
  });

  it("gives a refusal back as text and changes nothing", async () => {
    const text = "That is a file, not a folder. Please choose a folder.";
    const fake = start(SEEN);
    fake.fail("choose_glimbra_folder", text);
    await phaseBecomes("folderSetup");
    let answer: string | null = null;
    await act(async () => {
      answer = await current().adoptFolder("/data/file.png", { fromSetup: true });
    });
    expect(answer).toBe(text);
    expect(current().phase.kind).toBe("folderSetup");
    expect(steps(fake)).toEqual([]);
  });

  it.each([
    [
      "the remembered folder",
      LIBRARY,
      { path: "/other", friendlyPath: "other" },
      "/home/u/Downloads",
      "/home/u/Downloads/Glimbra",
    ],
    [
      "else the detected folder",
      SEEN,
      { path: "/home/u/Downloads/Glimbra", friendlyPath: "Downloads / Glimbra" },
      "/home/u/Downloads",
      "/home/u/Downloads/Glimbra",
    ],
    ["else Downloads", SEEN, null, "/home/u/Downloads", "/home/u/Downloads"],
    ["else nothing", SEEN, null, null, undefined],
  ])("the picker starts in %s", async (_, launch, detected, downloads, defaultPath) => {
    const fake = start(launch, {
      detect_glimbra_folder: () => detected,
      downloads_folder: () => downloads,
      "plugin:dialog|open": () => null,
    });
    await waitFor(() => expect(current().phase.kind).not.toBe("launching"));
    let answer: string | null = "not yet";
    await act(async () => {
      answer = await current().chooseFolder();
    });
    expect(answer).toBeNull();
    const [picker] = fake.sent("plugin:dialog|open");
    expect(picker).toEqual({
      directory: true,
      multiple: false,
      title: "Choose your Glimbra folder",
      ...(defaultPath ? { defaultPath } : {}),
    });
    expect(fake.sent("choose_glimbra_folder")).toHaveLength(0);
  });

  it("adopts the folder picked, with the options given", async () => {
    const fake = start(SEEN, {
      detect_glimbra_folder: () => null,
      downloads_folder: () => null,
      "plugin:dialog|open": () => "/data/Shots",
    });
    await phaseBecomes("folderSetup");
    await act(async () => {
      await current().chooseFolder({ fromSetup: true, screenshots: "/data/Screens" });
    });
    expect(fake.sent("choose_glimbra_folder")).toEqual([
      { path: "/data/Shots", fromSetup: true, screenshots: "/data/Screens" },
    ]);
    expect(current().phase).toEqual({ kind: "library", folder: "/data/Shots" });
  });
});

describe("resetting onboarding", () => {
  it("returns to the first page of the story and forgets the folder", async () => {
    const fake = start(FIRST_START, {
      reset_onboarding: () => null,
      "plugin:dialog|open": () => null,
      detect_glimbra_folder: () => null,
      downloads_folder: () => null,
    });
    await phaseBecomes("story");
    act(() => current().advanceStory());
    act(() => current().advanceStory());
    act(() => current().skipStory());
    await phaseBecomes("folderSetup");
    await act(() => current().adoptFolder("/data/Glimbra", { fromSetup: true }));
    await act(() => current().resetOnboarding());
    expect(current().phase.kind).toBe("story");
    expect(current().storyStep).toBe(0);
    expect(steps(fake).at(-1)).toBe("onboarding_reset");
    await act(async () => {
      await current().chooseFolder();
    });
    expect(fake.sent("plugin:dialog|open")[0].defaultPath).toBeUndefined();
  });

  it("changes nothing when the back end refuses", async () => {
    const text = "Glimbra Pro can’t save your settings.";
    const fake = start(LIBRARY);
    fake.fail("reset_onboarding", text);
    await phaseBecomes("library");
    await expect(current().resetOnboarding()).rejects.toThrow(text);
    expect(current().phase.kind).toBe("library");
    expect(steps(fake)).toEqual([]);
  });
});

describe("useSession", () => {
  it("must be used inside SessionProvider", () => {
    const Lost = () => {
      useSession();
      return null;
    };
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<LanguageRoot>{() => <Lost />}</LanguageRoot>)).toThrow(
      "useSession must be used inside SessionProvider",
    );
  });
});

describe("LaunchingScreen", () => {
  function show() {
    return render(<LanguageRoot>{() => <LaunchingScreen />}</LanguageRoot>);
  }

  it("is busy and says what it does only after 700 ms", () => {
    vi.useFakeTimers();
    const { container } = show();
    expect(container.querySelector(".launching")?.getAttribute("aria-busy")).toBe("true");
    act(() => vi.advanceTimersByTime(699));
    expect(screen.queryByRole("status")).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole("status").textContent).toBe("Opening your Glimbra folder…");
  });

  it("shows nothing when the start ends sooner", () => {
    vi.useFakeTimers();
    const { unmount } = show();
    act(() => vi.advanceTimersByTime(500));
    unmount();
    expect(() => vi.advanceTimersByTime(1_000)).not.toThrow();
    expect(screen.queryByRole("status")).toBeNull();
  });
});
