import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setChoice } from "../i18n";
import { PhaseRouter } from "../PhaseRouter";
import { installFakeBridge, type FakeBridge } from "../testing/fakeBridge";
import { renderInSession } from "../testing/renderPage";

let bridge: FakeBridge;

async function showStory(folderNames: unknown = null) {
  bridge = installFakeBridge({
    user_folder_names: () => folderNames,
    launch_state: () => ({
      settings: { glimbraFolder: null, folderSetupCompleted: false },
      productOnboardingSeen: false,
      folderStatus: null,
    }),
    analytics_track: () => null,
    complete_product_onboarding: () => null,
    detect_glimbra_folder: () => null,
    setup_screenshots: () => ({ connected: null, detected: null }),
  });
  renderInSession(<PhaseRouter />);
  await screen.findByRole("region", { name: /Glimbra Pro/ });
  // The page takes the focus and its keys once its effects have run, which a loaded machine may leave for later.
  await waitFor(() => expect(document.activeElement?.matches(".welcome-story__buttons .is-primary")).toBe(true));
}

const title = () => screen.getByRole("heading", { level: 1 }).textContent;
const steps = () =>
  bridge.sent("analytics_track").map((call) => (call.event as { props: { step: string } }).props.step);

beforeEach(() => setChoice("en"));
afterEach(() => {
  cleanup();
  bridge.uninstall();
});

describe("WelcomeStory", () => {
  it("starts on page 1 with Continue focused and Back out of reach", async () => {
    await showStory();
    expect(title()).toBe("Your captures deserve better.");
    expect(document.activeElement?.textContent).toBe("Continue");
    const back = screen.getByText("Back").closest("button");
    expect(back?.disabled).toBe(true);
    expect(back?.tabIndex).toBe(-1);
    expect(back?.getAttribute("aria-hidden")).toBe("true");
    expect(screen.getByRole("img", { name: "Step 1 of 3" }).querySelector(".is-current")).not.toBeNull();
    expect(document.querySelectorAll(".story-chip.is-highlighted")).toHaveLength(0);
  });

  // The user's folders are named as their file manager names them, else as the page's language's desktop does.
  it.each([
    [
      "en",
      { desktop: "Scrivania", documents: null, downloads: "Scaricati", pictures: null },
      "Screenshots, references and inspiration shouldn’t disappear into Scaricati or Scrivania.",
      ["Scaricati", "Scrivania", "Unnamed files"],
    ],
    [
      "it",
      null,
      "Screenshot, riferimenti e ispirazioni non dovrebbero perdersi nelle cartelle Scaricati o Scrivania.",
      ["Scaricati", "Scrivania", "File senza nome"],
    ],
    [
      "de",
      { desktop: "Desktop", documents: null, downloads: "", pictures: null },
      "Screenshots, Referenzen und Inspiration sollten nicht in „Downloads“ oder „Desktop“ verschwinden.",
      ["Downloads", "Desktop", "Unbenannte Dateien"],
    ],
  ] as const)("names the folders on the first page in %s from %j", async (language, names, message, chips) => {
    setChoice(language);
    await showStory(names);
    expect(document.querySelector(".welcome-story__message")?.textContent).toBe(message);
    expect([...document.querySelectorAll(".story-chip")].map((chip) => chip.textContent)).toEqual(chips);
    expect(bridge.sent("user_folder_names")).toHaveLength(1);
  });

  it("follows the arrow keys, but not Alt+Right nor keys typed into a field", async () => {
    await showStory();
    fireEvent.keyDown(window, { key: "ArrowLeft" });
    fireEvent.keyDown(window, { key: "ArrowRight" });
    expect(title()).toBe("Everything you capture. One place.");
    expect(document.querySelectorAll(".story-chip.is-highlighted")).toHaveLength(3);
    fireEvent.keyDown(window, { key: "ArrowRight", altKey: true });
    const field = document.createElement("input");
    document.body.append(field);
    fireEvent.keyDown(field, { key: "ArrowRight" });
    field.remove();
    expect(title()).toBe("Everything you capture. One place.");
    fireEvent.keyDown(window, { key: "ArrowLeft", altKey: true });
    expect(title()).toBe("Your captures deserve better.");
    expect(steps()).toEqual(["story_next", "story_back"]);
  });

  it("finishes on page 3 by Right arrow just like Continue, and shows the folder set-up", async () => {
    await showStory();
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    expect(screen.getByRole("region").getAttribute("aria-label")).toBe("Welcome to Glimbra Pro, step 3 of 3");
    expect(title()).toBe("Your files stay yours.");
    fireEvent.keyDown(window, { key: "ArrowRight" });
    await screen.findByText("No Glimbra folder in Downloads");
    expect(steps()).toEqual(["story_next", "story_next", "story_finished"]);
    expect(bridge.sent("complete_product_onboarding")).toHaveLength(1);
  });

  it("is left with Skip from any page", async () => {
    await showStory();
    fireEvent.click(screen.getByRole("button", { name: "Skip" }));
    await waitFor(() => expect(document.querySelector(".folder-setup")).not.toBeNull());
    expect(steps()).toEqual(["story_skipped"]);
  });

  it("draws nine tiles and the library window's rows in the page's language", async () => {
    await showStory();
    expect(document.querySelectorAll(".story-tile")).toHaveLength(9);
    act(() => setChoice("de"));
    expect(document.querySelector(".story-window__row")?.textContent).toBe("Alle Aufnahmen");
    expect(title()).toBe("Ihre Aufnahmen verdienen mehr.");
  });
});
