// Browser checks of the start: the phases, the welcome story, the folder set-up, the Settings page, the update offer,
// a Glimbra folder that goes away and comes back, and a settings file that cannot be read.
import { existsSync, mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { WAIT_MS, announce, check, expectEqual, waitForValue } from "./harness.mjs";

const PROGRAM = "com.glimapp.GlimbraPro";
const MISSING = "The folder can’t be found. It may have been moved, renamed or deleted.";

export function settingsFile(folders) {
  return join(folders.config, PROGRAM, "settings.json");
}

function savedSettings(folders) {
  try {
    return JSON.parse(readFileSync(settingsFile(folders), "utf8"));
  } catch {
    return null;
  }
}

export function glimbraFolder(folders) {
  return join(folders.home, "Downloads", "Glimbra");
}

/** Thumbnails of 12,000 bytes in all, left by an earlier run, so clearing the cache shows a change. */
export function leaveThumbnails(folders) {
  const cache = join(folders.cache, PROGRAM, "Thumbnails");
  mkdirSync(cache, { recursive: true });
  writeFileSync(join(cache, "f0123-grid.jpg"), Buffer.alloc(7_000, 1));
  writeFileSync(join(cache, "f0123-inspector.jpg"), Buffer.alloc(5_000, 2));
}

async function heading(page) {
  return page.evaluate(() => document.querySelector("h1")?.textContent ?? null);
}

const theme = (page) => page.evaluate(() => document.documentElement.getAttribute("data-theme"));

/** The text of the control that has the keyboard focus; null when the focus fell to the page body. */
export function focusedText(page) {
  return page.evaluate(() =>
    document.activeElement && document.activeElement !== document.body ? document.activeElement.textContent : null,
  );
}

function screenshotsFolder(folders) {
  return join(folders.home, "Pictures", "Screenshots");
}

/** From the first start to the library: launching, the story, the folder set-up with Settings, and the folder. */
export async function firstStartChecks(page, folders) {
  await check("a first start shows the launching screen, its text after 700 ms, then the welcome story", async () => {
    let release;
    const held = new Promise((resolve) => {
      release = resolve;
    });
    // The back end's answer waits until the screen has been looked at.
    const hold = async (route) => {
      await held;
      await route.continue().catch(() => {});
    };
    await page.route("**/ipc/launch_state", hold);
    // The page notes when the screen and its text first appear: a loaded machine may take longer than 700 ms to
    // let the test look, but never shows the text sooner.
    await page.addInitScript(() => {
      const seen = {};
      window.__launchingSeen = seen;
      const observer = new MutationObserver(() => {
        const screen = document.querySelector(".launching[aria-busy='true']");
        if (screen && seen.screen === undefined) seen.screen = performance.now();
        if (screen?.querySelector("[role='status']") && seen.text === undefined) {
          seen.text = performance.now();
          observer.disconnect();
        }
      });
      observer.observe(document, { childList: true, subtree: true });
    });
    try {
      await page.reload();
      await page.locator(".launching[aria-busy='true']").waitFor({ timeout: WAIT_MS });
      const opening = page.getByRole("status").filter({ hasText: "Opening your Glimbra folder…" });
      await opening.waitFor({ timeout: WAIT_MS });
      const seen = await page.evaluate(() => window.__launchingSeen);
      if (!(seen.text - seen.screen >= 690)) throw new Error(`text ${seen.text - seen.screen} ms after the screen`);
    } finally {
      release();
    }
    await page.getByRole("region", { name: "Welcome to Glimbra Pro, step 1 of 3" }).waitFor({ timeout: WAIT_MS });
    await page.unroute("**/ipc/launch_state", hold);
    expectEqual(await heading(page), "Your captures deserve better.", "first page");
  });

  await check("Back to the story's first page leaves the focus on Continue", async () => {
    await page.getByRole("button", { name: "Continue" }).click();
    await waitForValue(() => heading(page), "Everything you capture. One place.", "second page");
    await page.getByRole("button", { name: "Back", exact: true }).click();
    await waitForValue(() => heading(page), "Your captures deserve better.", "first page again");
    await waitForValue(() => focusedText(page), "Continue", "focused control");
  });

  await check("Continue three times leads through the story to the folder set-up", async () => {
    for (const title of ["Everything you capture. One place.", "Your files stay yours."]) {
      await page.getByRole("button", { name: "Continue" }).click();
      await waitForValue(() => heading(page), title, "story page");
    }
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByText("No Glimbra folder in Downloads").waitFor({ timeout: WAIT_MS });
    expectEqual(await heading(page), "Choose where Glimbra lives", "set-up title");
    await waitForValue(() => savedSettings(folders)?.productOnboardingSeen, true, "story seen in settings.json");
  });

  await check("Scan again finds a Glimbra folder and a Screenshots folder created meanwhile", async () => {
    mkdirSync(glimbraFolder(folders), { recursive: true });
    mkdirSync(screenshotsFolder(folders), { recursive: true });
    await page.getByRole("button", { name: "Scan again" }).click();
    await page.getByRole("heading", { name: "We found your Glimbra folder" }).waitFor({ timeout: WAIT_MS });
    await page.getByText("Downloads / Glimbra", { exact: true }).waitFor({ timeout: WAIT_MS });
    await page
      .locator(".setup-screenshots")
      .getByRole("button", { name: "Connect", exact: true })
      .waitFor({ timeout: WAIT_MS });
  });

  await check("Connect on the set-up keeps the focus in the Screenshots step", async () => {
    const step = page.locator(".setup-screenshots");
    await step.getByRole("button", { name: "Connect", exact: true }).click();
    await step.getByText("Connected", { exact: true }).waitFor({ timeout: WAIT_MS });
    await waitForValue(() => focusedText(page), "Change…", "focused control");
  });

  await settingsChecks(page, folders);

  await check("adopting the folder found saves it with the Screenshots folder connected before Settings", async () => {
    await page.locator(".setup-screenshots").getByText("Connected", { exact: true }).waitFor({ timeout: WAIT_MS });
    await page.getByRole("button", { name: "Start organising" }).click();
    await page.locator("h1.section-title", { hasText: "All Captures" }).waitFor({ timeout: WAIT_MS });
    const saved = savedSettings(folders);
    expectEqual(
      [saved?.glimbraFolder, saved?.folderSetupCompleted, saved?.screenshotsFolder, saved?.screenshotsDisconnected],
      [glimbraFolder(folders), true, screenshotsFolder(folders), false],
      "settings.json",
    );
  });
}

/** The Settings page, opened in place of the folder set-up with Ctrl+,. */
async function settingsChecks(page, folders) {
  await check("Ctrl+, opens Settings in place of the set-up, with the theme choice focused", async () => {
    await page.keyboard.press("Control+Comma");
    await page.locator("h1", { hasText: "Settings" }).waitFor({ timeout: WAIT_MS });
    const focused = await page.evaluate(() => [
      document.activeElement?.getAttribute("role"),
      document.activeElement?.textContent,
    ]);
    expectEqual(focused, ["radio", "Dark"], "focused choice");
  });

  await check("the appearance changes the page and the saved settings", async () => {
    for (const [choice, resolved, stored] of [
      ["Light", "light", "light"],
      ["System", "dark", "system"],
      ["Dark", "dark", "dark"],
    ]) {
      await page.getByRole("radio", { name: choice }).click();
      await waitForValue(() => theme(page), resolved, `theme for ${choice}`);
      await waitForValue(() => savedSettings(folders)?.appearance, stored, `settings.json for ${choice}`);
    }
    await page.getByRole("radio", { name: "Dark" }).press("ArrowRight");
    await waitForValue(() => savedSettings(folders)?.appearance, "light", "Light by arrow key");
    await page.getByRole("radio", { name: "Light" }).press("End");
    await waitForValue(() => savedSettings(folders)?.appearance, "system", "System by End");
    await page.getByRole("radio", { name: "System" }).press("ArrowRight");
    await waitForValue(() => theme(page), "dark", "Dark by arrow key, wrapping round");
    await waitForValue(() => savedSettings(folders)?.appearance, "dark", "Dark by arrow key, wrapping round");
  });

  await check("Clear Thumbnail Cache shows the cache's new size", async () => {
    const size = page.locator(".settings-cache-size");
    await waitForValue(() => size.textContent(), "12 KB", "cache before");
    await page.getByRole("button", { name: "Clear Thumbnail Cache" }).click();
    await waitForValue(() => size.textContent(), "Zero KB", "cache after");
    const cleared = page.getByRole("button", { name: "Cleared" });
    expectEqual(await cleared.isDisabled(), true, "button after clearing");
    expectEqual(existsSync(join(folders.cache, PROGRAM, "Thumbnails", "f0123-grid.jpg")), false, "thumbnail file kept");
  });

  await check(
    "choosing German re-renders the page in German, and the system language brings English back",
    async () => {
      await page.getByRole("combobox", { name: "Language" }).selectOption("de");
      await page.locator("h1", { hasText: "Einstellungen" }).waitFor({ timeout: WAIT_MS });
      const texts = await page.evaluate(() => ({
        lang: document.documentElement.lang,
        row: document.querySelector(".onboarding-sidebar .sidebar-row")?.textContent,
        section: document.querySelector("#settings-storage-on-this-pc h2")?.textContent,
      }));
      expectEqual(texts, { lang: "de", row: "Bibliothek", section: "Speicher auf diesem Computer" }, "German texts");
      await page.getByRole("combobox", { name: "Sprache" }).selectOption("system");
      await page.locator("h1", { hasText: "Settings" }).waitFor({ timeout: WAIT_MS });
    },
  );

  await check("Escape closes Settings and the set-up comes back", async () => {
    await page.keyboard.press("Escape");
    await page.getByRole("heading", { name: "We found your Glimbra folder" }).waitFor({ timeout: WAIT_MS });
  });
}

/** Resolves once the page itself has heard `event`, so what it does about it can be checked. */
async function heardByPage(page, event, announcing) {
  await page.evaluate((name) => {
    window.__heard = new Promise((resolve) => {
      const stop = window.__glimbraBridge.listen(name, () => {
        stop();
        // Two frames: the page has drawn whatever the event changed.
        requestAnimationFrame(() => requestAnimationFrame(resolve));
      });
    });
  }, event);
  await announcing();
  await page.evaluate(() => window.__heard);
}

export async function updateOfferChecks(page, program) {
  const status = { enabled: true, available: true, notes: null, current: "1.0.1", installing: false, version: "1.1.0" };
  const dialog = page.getByRole("dialog", { name: "Update available" });

  await check("an update the back end announces is offered over the library", async () => {
    await announce(program, "update-available", status);
    await dialog.waitFor({ timeout: WAIT_MS });
    const message = await dialog.locator(".dialog-message").textContent();
    if (!message.startsWith("Glimbra Pro 1.1.0 is ready to install.")) throw new Error(`message: ${message}`);
  });

  await check("a failed Update Now says why and gives the focus back to Update Now", async () => {
    await dialog.getByRole("button", { name: "Update Now" }).click();
    await dialog
      .getByRole("alert")
      .filter({ hasText: "Updates are not set up in this build." })
      .waitFor({ timeout: WAIT_MS });
    await waitForValue(() => focusedText(page), "Update Now", "focused control");
  });

  await check("Tab and Shift+Tab go round the dialog's buttons", async () => {
    const steps = [
      ["Tab", "Remind Me Later"],
      ["Tab", "Update Now"],
      ["Shift+Tab", "Remind Me Later"],
      ["Shift+Tab", "Update Now"],
    ];
    for (const [key, focused] of steps) {
      await page.keyboard.press(key);
      expectEqual(await focusedText(page), focused, `focus after ${key}`);
    }
  });

  await check("Remind Me Later keeps the offer away for a day", async () => {
    const before = Date.now();
    await page.getByRole("button", { name: "Remind Me Later" }).click();
    await dialog.waitFor({ state: "detached", timeout: WAIT_MS });
    const remindAfter = Number(await page.evaluate(() => localStorage.getItem("updateRemindAfter")));
    if (remindAfter < before + 86_000_000 || remindAfter > Date.now() + 86_500_000) {
      throw new Error(`reminder at ${remindAfter}, now ${Date.now()}`);
    }
    await heardByPage(page, "update-available", () => announce(program, "update-available", status));
    expectEqual(await dialog.count(), 0, "dialogs after the next announcement");
  });
}

/** The Glimbra folder renamed away while the program runs, then back. */
export async function folderAwayChecks(page, folders) {
  await check("a Glimbra folder renamed away shows the folder-unavailable screen", async () => {
    renameSync(glimbraFolder(folders), `${glimbraFolder(folders)}-away`);
    await page.reload();
    await page.getByRole("heading", { level: 1, name: "Glimbra folder unavailable" }).waitFor({ timeout: WAIT_MS });
    await page.getByText(MISSING).waitFor({ timeout: WAIT_MS });
    await page.locator(".folder-unavailable__path", { hasText: glimbraFolder(folders) }).waitFor({ timeout: WAIT_MS });
    const focused = await page.evaluate(() => document.activeElement?.textContent);
    expectEqual(focused, "Reconnect Glimbra Folder", "focused button");
  });

  await check("the library returns with the folder and Try Again", async () => {
    renameSync(`${glimbraFolder(folders)}-away`, glimbraFolder(folders));
    await page.getByRole("button", { name: "Try Again" }).click();
    await page.locator("h1.section-title", { hasText: "All Captures" }).waitFor({ timeout: WAIT_MS });
  });
}

export async function restartChecks(page) {
  await check("after a restart the library opens at once, without the story", async () => {
    await page.goto(page.url());
    await page.locator("h1.section-title", { hasText: "All Captures" }).waitFor({ timeout: WAIT_MS });
    expectEqual(await page.locator(".welcome-story").count(), 0, "story shown");
  });
}

/** Makes settings.json something that cannot be read: a folder in its place. */
export function breakSettings(folders) {
  mkdirSync(settingsFile(folders), { recursive: true });
}

export async function unreadableSettingsChecks(page, folders) {
  await check("a settings file that cannot be read shows the settings-unavailable screen", async () => {
    await page.goto(page.url());
    await page.getByRole("heading", { level: 1, name: "Settings unavailable" }).waitFor({ timeout: WAIT_MS });
    const reason = await page.locator(".folder-unavailable__text").textContent();
    if (!reason.startsWith("Glimbra Pro can’t read your settings right now")) throw new Error(`reason: ${reason}`);
    const buttons = await page.locator(".folder-unavailable button").allTextContents();
    expectEqual(buttons, ["Try Again"], "buttons");
  });

  await check("the screen goes on by itself once the settings file can be read, as it says it will", async () => {
    rmSync(settingsFile(folders), { recursive: true });
    writeFileSync(settingsFile(folders), "{}\n");
    await page.getByRole("region", { name: "Welcome to Glimbra Pro, step 1 of 3" }).waitFor({ timeout: WAIT_MS });
  });
}
