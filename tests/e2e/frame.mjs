// Browser checks of the library frame, run once the page shows the library.
import { WAIT_MS, check, expectEqual, waitForValue } from "./harness.mjs";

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

/**
 * Runs in the page: where the focus is, and the fault when it is not on a control of the middle column that the user
 * can see.
 */
function focusInView() {
  const active = document.activeElement;
  if (!active || active === document.body) return { on: "the body", fault: "the focus fell to the page's body" };
  const on =
    active.getAttribute("aria-label") ||
    active.textContent.trim().slice(0, 40) ||
    `${active.tagName.toLowerCase()}.${String(active.className).split(" ")[0]}`;
  if (!active.closest(".column-content")) return { on, fault: "the focus is outside the view" };
  if (active.getClientRects().length === 0 || active.closest("[inert], [hidden], [aria-hidden='true']"))
    return { on, fault: "the focus is on something out of sight" };
  return { on, fault: null };
}

/** Runs in the page: focuses the first control of the view's own section, as a keyboard user may have left it. */
function focusFirstControlOfView() {
  const section = document.querySelector(".content-section");
  const first = [...(section?.querySelectorAll("button:not(:disabled), [tabindex='0'], select, input") ?? [])].find(
    (element) => element.tabIndex >= 0 && element.getClientRects().length > 0,
  );
  if (!first) throw new Error("the view has no control");
  first.focus();
}

/**
 * Closing Settings gives the focus back to the view behind it, whichever view that is and however Settings closes:
 * to the control that had it when that is still there, else to the view's default target, never to the body.
 */
export async function settingsFocusChecks(page) {
  const sidebarRow = (title) => page.locator("[data-sidebar-row]", { hasText: title }).first();
  const settingsHeading = page.locator("h1.section-title", { hasText: "Settings" });
  const views = [
    { name: "All Captures", open: () => sidebarRow("All Captures").click() },
    { name: "Projects", open: () => sidebarRow("All Projects").click() },
    { name: "Collections", open: () => sidebarRow("Collections").click() },
    {
      name: "Rules",
      open: async () => {
        await sidebarRow("Smart").click();
        await page.getByRole("tab", { name: "Rules", exact: true }).click();
      },
    },
  ];
  await page.locator(".capture-card").first().waitFor({ timeout: WAIT_MS });
  // Escape with the focus on each list of Settings too: a closed list leaves Escape to the page.
  const lists = page.locator(".settings-page select");
  await page.keyboard.press("Control+Comma");
  await settingsHeading.waitFor({ timeout: WAIT_MS });
  const listNames = await lists.evaluateAll((selects) =>
    selects.map((select) => document.getElementById(select.getAttribute("aria-labelledby"))?.textContent),
  );
  await page.keyboard.press("Escape");
  await settingsHeading.waitFor({ state: "detached", timeout: WAIT_MS });
  if (listNames.length === 0) throw new Error("Settings shows no list");
  const closings = [
    { way: "Escape", close: () => page.keyboard.press("Escape") },
    { way: "its close button", close: () => page.getByRole("button", { name: "Close Settings" }).click() },
    ...listNames.map((name, index) => ({
      way: `Escape on its list “${name}”`,
      close: async () => {
        await lists.nth(index).focus();
        await page.keyboard.press("Escape");
      },
    })),
  ];
  for (const view of views) {
    for (const closing of closings) {
      await check(`Settings over ${view.name} closed by ${closing.way} gives the focus back to the view`, async () => {
        await view.open();
        await page.evaluate(focusFirstControlOfView);
        await page.keyboard.press("Control+Comma");
        await settingsHeading.waitFor({ timeout: WAIT_MS });
        await closing.close();
        await settingsHeading.waitFor({ state: "detached", timeout: WAIT_MS });
        const fault = async () => {
          const focus = await page.evaluate(focusInView);
          return focus.fault && `${focus.fault} (on ${focus.on})`;
        };
        await waitForValue(fault, null, "the focus");
      });
    }
  }

  await check("Settings closed by Escape gives the focus back to the sidebar row that had it", async () => {
    const row = sidebarRow("All Projects");
    await row.click();
    await row.focus();
    await page.keyboard.press("Control+Comma");
    await settingsHeading.waitFor({ timeout: WAIT_MS });
    await page.keyboard.press("Escape");
    await settingsHeading.waitFor({ state: "detached", timeout: WAIT_MS });
    await waitForValue(
      () => page.evaluate(() => document.activeElement?.closest("[data-sidebar-row]")?.textContent ?? null),
      await row.textContent(),
      "focused row",
    );
  });
}
