// Browser checks of the library frame, run once the page shows the library.
import { WAIT_MS, check, expectEqual } from "./harness.mjs";

// The browser languages as the page reads them, then the event that tells it they changed.
async function switchBrowserLanguages(page, languages) {
  await page.evaluate((list) => {
    Object.defineProperty(navigator, "languages", { get: () => list, configurable: true });
    window.dispatchEvent(new Event("languagechange"));
  }, languages);
}

async function focusedText(page) {
  return page.evaluate(() => document.activeElement?.textContent ?? null);
}

/** The library frame: language switch, focus after a keyboard dialog and the browser-key guard. */
export async function frameChecks(page) {
  const heading = page.locator("h1.section-title");

  await check("the frame re-renders in the new language when the browser languages change", async () => {
    await heading.waitFor({ timeout: WAIT_MS });
    expectEqual(await heading.textContent(), "All Captures", "title in English");
    await switchBrowserLanguages(page, ["de-DE", "en-US"]);
    await page.waitForFunction(
      () => document.querySelector("h1.section-title")?.textContent === "Alle Aufnahmen",
      null,
      {
        timeout: WAIT_MS,
      },
    );
    const texts = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      search: document.querySelector("[data-search-field]")?.getAttribute("placeholder"),
      row: document.querySelector(".sidebar-row:nth-of-type(2) .sidebar-row-title")?.textContent,
    }));
    expectEqual(
      texts,
      { lang: "de", search: "Aufnahmen, Projekte oder Tags suchen", row: "Letzte 7 Tage" },
      "German texts",
    );
    await switchBrowserLanguages(page, ["en-US"]);
    await page.waitForFunction(() => document.documentElement.lang === "en", null, { timeout: WAIT_MS });
  });

  await check("a dialog opened and closed by keyboard gives the focus back", async () => {
    // Ctrl+, belongs to the frame, not to a text field that may hold the focus.
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press("Control+Comma");
    const reset = page.getByRole("button", { name: "Reset Onboarding…" });
    await reset.focus();
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "Show onboarding again?" });
    await dialog.waitFor({ timeout: WAIT_MS });
    expectEqual(await focusedText(page), "Cancel", "focus in the dialog");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached", timeout: WAIT_MS });
    expectEqual(await focusedText(page), "Reset Onboarding…", "focus after closing");
    await page.keyboard.press("Escape");
    await page.locator("h1.section-title", { hasText: "All Captures" }).waitFor({ timeout: WAIT_MS });
  });

  await check("arrow keys held with Alt, Ctrl or Meta are the frame's, not the focused group's", async () => {
    const theme = page.getByRole("radiogroup", { name: "Theme" });
    const resizer = page.getByRole("separator", { name: "Resize sidebar" });
    const state = () =>
      page.evaluate(() => ({
        title: document.querySelector("h1.section-title")?.textContent,
        theme: document.querySelector("[aria-labelledby='settings-theme-label'] [aria-checked='true']")?.textContent,
        width: document.querySelector("[role='separator'][aria-valuenow]")?.getAttribute("aria-valuenow"),
        stored: localStorage.getItem("appearancePreference"),
      }));
    const cases = [
      { focus: theme.locator("[aria-checked='true']"), keys: ["Control+ArrowRight", "Meta+ArrowLeft"], back: false },
      { focus: resizer, keys: ["Control+ArrowRight", "Meta+ArrowLeft"], back: false },
      { focus: theme.locator("[aria-checked='true']"), keys: ["Alt+ArrowLeft"], back: true },
      { focus: resizer, keys: ["Alt+ArrowLeft"], back: true },
    ];
    for (const { focus, keys, back } of cases) {
      await page.evaluate(() => document.activeElement?.blur());
      await page.keyboard.press("Control+Comma");
      await page.locator("h1.section-title", { hasText: "Settings" }).waitFor({ timeout: WAIT_MS });
      const before = await state();
      await focus.focus();
      const name = await focus.evaluate((element) => element.getAttribute("aria-label") ?? element.textContent);
      const what = `${keys.join(", ")} on ${name}`;
      for (const key of keys) await page.keyboard.press(key);
      if (back) await page.locator("h1.section-title", { hasText: "All Captures" }).waitFor({ timeout: WAIT_MS });
      const after = await state();
      expectEqual(
        { title: after.title, width: after.width },
        { title: back ? "All Captures" : "Settings", width: before.width },
        `${what}: view and sidebar width`,
      );
      // The theme group is gone once the view went back; the stored choice shows it did not move.
      expectEqual(after.stored, before.stored, `${what}: stored theme`);
      if (!back) {
        expectEqual(after.theme, before.theme, `${what}: theme`);
        await page.keyboard.press("Escape");
        await page.locator("h1.section-title", { hasText: "All Captures" }).waitFor({ timeout: WAIT_MS });
      }
    }
  });

  await check(
    "browser keys are cancelled everywhere while editing keys and the menu work in a text field",
    async () => {
      await page.evaluate(() => {
        window.__pageLife = "same page";
        window.__defaults = [];
        window.addEventListener("keydown", (event) =>
          window.__defaults.push(`${event.code}:${event.defaultPrevented}`),
        );
        window.addEventListener("contextmenu", (event) => window.__defaults.push(`menu:${event.defaultPrevented}`));
      });
      const browserKeys = ["Control+KeyR", "F5", "Control+KeyP"];
      await page.getByRole("button", { name: "Favorites" }).focus();
      for (const key of browserKeys) await page.keyboard.press(key);
      await page.mouse.click(600, 400, { button: "right" });
      const search = page.getByRole("searchbox");
      await search.fill("receipts 2024");
      for (const key of browserKeys) await page.keyboard.press(key);
      await page.keyboard.press("Control+KeyA");
      await page.keyboard.type("x");
      await search.click({ button: "right" });
      const seen = await page.evaluate(() => ({ life: window.__pageLife, defaults: window.__defaults }));
      const pressed = seen.defaults.filter((entry) => !entry.startsWith("Control") && !entry.startsWith("Shift"));
      expectEqual(
        pressed,
        [
          "KeyR:true",
          "F5:true",
          "KeyP:true",
          "menu:true",
          "KeyR:true",
          "F5:true",
          "KeyP:true",
          "KeyA:false",
          "KeyX:false",
          "menu:false",
        ],
        "defaults cancelled",
      );
      expectEqual(seen.life, "same page", "page kept");
      expectEqual(await search.inputValue(), "x", "Ctrl+A then typing replaced the text");
      await page.keyboard.press("Escape");
    },
  );
}
