// Browser tests: drive the page served by the program's test bridge in Debian's Chromium.
//
// Usage: node tests/e2e/run.mjs <path to glimbra-pro>
// Starts the program with --test-bridge and empty configuration, data and cache folders, reads the
// bridge's address and token from its first line "GLIMBRA_TEST_BRIDGE <url> <token>", and checks the
// page through the bridge. Prints "N passed, N failed" last; exits non-zero when a check failed.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

const CHROMIUM = "/usr/bin/chromium";
const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];
const BRIDGE_LINE = /^GLIMBRA_TEST_BRIDGE (http:\/\/127\.0\.0\.1:\d+) (\S+)$/;
const START_LIMIT_MS = 60_000;
const STOP_LIMIT_MS = 10_000;
const RUN_LIMIT_MS = 300_000;
const DARK_BACKGROUND = "rgb(36, 39, 37)";

const folders = [];
let program = null;

function freshFolder(name) {
  const folder = mkdtempSync(join(tmpdir(), `glimbra-e2e-${name}-`));
  folders.push(folder);
  return folder;
}

function cleanUp() {
  if (program && program.exitCode === null && program.signalCode === null) program.kill("SIGKILL");
  for (const folder of folders) rmSync(folder, { recursive: true, force: true });
}

process.on("exit", cleanUp);
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => {
    console.log(`stopped by ${signal}`);
    process.exit(1);
  });
}

/**
 * Starts the program's test bridge. Resolves with {url, token}, or with null when the program ended
 * successfully without offering one (a build without the bridge); anything else is an error.
 */
function startBridge(binary) {
  const env = {
    ...process.env,
    XDG_CONFIG_HOME: freshFolder("config"),
    XDG_DATA_HOME: freshFolder("data"),
    XDG_CACHE_HOME: freshFolder("cache"),
  };
  program = spawn(binary, ["--test-bridge"], { env, stdio: ["ignore", "pipe", "inherit"] });
  const child = program;
  return new Promise((resolve, reject) => {
    let found = false;
    const timer = setTimeout(() => reject(new Error("the program printed no bridge address in time")), START_LIMIT_MS);
    const finish = (action) => {
      clearTimeout(timer);
      action();
    };
    child.on("error", (error) => finish(() => reject(error)));
    createInterface({ input: child.stdout }).on("line", (line) => {
      const match = BRIDGE_LINE.exec(line.trim());
      if (match && !found) {
        found = true;
        finish(() => resolve({ url: match[1], token: match[2] }));
      }
    });
    child.on("exit", (code, signal) => {
      if (found) return;
      if (code === 0) finish(() => resolve(null));
      else finish(() => reject(new Error(`the program ended before offering its bridge (${signal ?? `exit ${code}`})`)));
    });
  });
}

async function stopProgram() {
  const child = program;
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((resolve) => child.once("exit", resolve));
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), STOP_LIMIT_MS);
  await ended;
  clearTimeout(timer);
}

const results = [];

async function check(name, body) {
  try {
    await body();
    results.push(true);
    console.log(`ok - ${name}`);
  } catch (error) {
    results.push(false);
    console.log(`FAIL - ${name}: ${error instanceof Error ? error.message : String(error)}`);
  }
}

function expectEqual(actual, expected, what) {
  if (JSON.stringify(actual) !== JSON.stringify(expected)) {
    throw new Error(`${what}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
  }
}

async function browserChecks({ url, token }) {
  await check("the bridge refuses a request without its token", async () => {
    const response = await fetch(`${url}/`);
    if (response.ok) throw new Error(`answered ${response.status}`);
  });

  const profile = freshFolder("chromium");
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
  });
  try {
    await context.setExtraHTTPHeaders({ "X-Glimbra-Token": token });
    const page = context.pages()[0] ?? (await context.newPage());
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error.message));

    await check("the page loads from the test bridge and renders", async () => {
      const response = await page.goto(`${url}/`);
      if (!response?.ok()) throw new Error(`index.html answered ${response?.status()}`);
      expectEqual(await page.title(), "Glimbra Pro", "title");
      await page.waitForSelector("#root > *", { timeout: 15_000 });
      await page.waitForFunction(() => window.__glimbraBridge !== undefined, null, { timeout: 15_000 });
      expectEqual(pageErrors, [], "script errors");
    });

    await check("a command makes the round trip from the page", async () => {
      const seen = await page.evaluate(
        async () => (await window.__glimbraBridge.invoke("launch_state", {})).productOnboardingSeen,
      );
      expectEqual(seen, false, "launch_state on a first start");
    });

    await check("an unknown command is refused with the back end's text", async () => {
      const message = await page.evaluate(() =>
        window.__glimbraBridge.invoke("nope", {}).then(
          () => "resolved",
          (error) => error.message,
        ),
      );
      expectEqual(message, "Command nope not found", "error text");
    });

    await check("the page's policy blocks an inline script", async () => {
      const outcome = await page.evaluate(async () => {
        // A page without the policy reports no violation: give up waiting after a while.
        const violation = new Promise((resolve) => {
          document.addEventListener("securitypolicyviolation", (event) => resolve(event.effectiveDirective), {
            once: true,
          });
          setTimeout(() => resolve("no violation reported"), 5_000);
        });
        const script = document.createElement("script");
        script.textContent = "window.__inlineScriptRan = true;";
        document.body.append(script);
        return { ran: window.__inlineScriptRan === true, directive: await violation };
      });
      expectEqual(outcome.ran, false, "inline script ran");
      if (!String(outcome.directive).startsWith("script-src")) {
        throw new Error(`violated directive ${outcome.directive}`);
      }
    });

    await check("the page starts dark", async () => {
      const look = await page.evaluate(() => ({
        theme: document.documentElement.getAttribute("data-theme"),
        background: getComputedStyle(document.body).backgroundColor,
      }));
      expectEqual(look, { theme: "dark", background: DARK_BACKGROUND }, "theme and background");
    });

    await frameChecks(page);
  } finally {
    await context.close();
  }
}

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

async function frameChecks(page) {
  const heading = page.locator("h1.section-title");

  await check("the frame re-renders in the new language when the browser languages change", async () => {
    await heading.waitFor({ timeout: 15_000 });
    expectEqual(await heading.textContent(), "All Captures", "title in English");
    await switchBrowserLanguages(page, ["de-DE", "en-US"]);
    await page.waitForFunction(() => document.querySelector("h1.section-title")?.textContent === "Alle Aufnahmen", null, {
      timeout: 10_000,
    });
    const texts = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      search: document.querySelector("[data-search-field]")?.getAttribute("placeholder"),
      row: document.querySelector(".sidebar-row:nth-of-type(2)")?.textContent,
    }));
    expectEqual(texts, { lang: "de", search: "Aufnahmen, Projekte oder Tags suchen", row: "Neueste" }, "German texts");
    await switchBrowserLanguages(page, ["en-US"]);
    await page.waitForFunction(() => document.documentElement.lang === "en", null, { timeout: 10_000 });
  });

  await check("a dialog opened and closed by keyboard gives the focus back", async () => {
    const recents = page.getByRole("button", { name: "Recents" });
    await recents.focus();
    await page.keyboard.press("Control+Shift+KeyN");
    const dialog = page.getByRole("alertdialog", { name: "Action needed" });
    await dialog.waitFor({ timeout: 10_000 });
    expectEqual(await focusedText(page), "OK", "focus in the dialog");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached", timeout: 10_000 });
    expectEqual(await focusedText(page), "Recents", "focus after closing");
  });

  await check("a popup menu opened at the window's edge stays 8 px inside it, its submenu too", async () => {
    const viewport = page.viewportSize();
    await page.setViewportSize({ width: 320, height: 420 });
    try {
      const row = page.getByRole("button", { name: "All Projects" });
      const box = await row.boundingBox();
      const at = { x: box.x + box.width - 6, y: box.y + box.height / 2 };
      await page.mouse.click(at.x, at.y, { button: "right" });
      const menu = page.getByRole("menu", { name: "Library" });
      await menu.waitFor({ timeout: 10_000 });
      const placed = await menu.boundingBox();
      if (Math.abs(placed.x + placed.width - at.x) > 1) throw new Error(`menu does not end at the point: ${JSON.stringify(placed)}`);
      if (Math.abs(placed.y + placed.height - (420 - 8)) > 1) throw new Error(`menu not 8 px above the bottom: ${JSON.stringify(placed)}`);
      if (placed.x < 8) throw new Error(`menu left of 8 px: ${JSON.stringify(placed)}`);
      expectEqual(await focusedText(page), "All Captures", "first item focused");
      await page.keyboard.press("ArrowUp");
      await page.keyboard.press("ArrowUp");
      await page.keyboard.press("ArrowRight");
      const submenu = page.getByRole("menu", { name: "Smart" });
      await submenu.waitFor({ timeout: 10_000 });
      const sub = await submenu.boundingBox();
      if (sub.x < 8 || sub.x + sub.width > 320 - 8 + 1 || sub.y + sub.height > 420 - 8 + 1) {
        throw new Error(`submenu outside the window: ${JSON.stringify(sub)}`);
      }
      expectEqual(await focusedText(page), "Unorganised", "first submenu item focused");
      await page.keyboard.press("Escape");
      await submenu.waitFor({ state: "detached", timeout: 10_000 });
      await page.keyboard.press("Escape");
      await menu.waitFor({ state: "detached", timeout: 10_000 });
      expectEqual(await focusedText(page), "All Projects", "focus back on the row");
    } finally {
      await page.setViewportSize(viewport);
    }
  });

  await check("browser keys are cancelled everywhere while editing keys and the menu work in a text field", async () => {
    await page.evaluate(() => {
      window.__pageLife = "same page";
      window.__defaults = [];
      window.addEventListener("keydown", (event) => window.__defaults.push(`${event.code}:${event.defaultPrevented}`));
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
      ["KeyR:true", "F5:true", "KeyP:true", "menu:true", "KeyR:true", "F5:true", "KeyP:true", "KeyA:false", "KeyX:false", "menu:false"],
      "defaults cancelled",
    );
    expectEqual(seen.life, "same page", "page kept");
    expectEqual(await search.inputValue(), "x", "Ctrl+A then typing replaced the text");
    await page.keyboard.press("Escape");
  });
}

async function main() {
  setTimeout(() => {
    console.log(`FAIL - the browser tests did not finish within ${RUN_LIMIT_MS / 1000} s`);
    process.exit(1);
  }, RUN_LIMIT_MS).unref();
  const binary = process.argv[2];
  if (!binary) {
    console.log("usage: node tests/e2e/run.mjs <path to glimbra-pro>");
    process.exit(2);
  }
  let bridge;
  try {
    bridge = await startBridge(binary);
  } catch (error) {
    results.push(false);
    console.log(`FAIL - start the test bridge: ${error.message}`);
  }
  if (bridge === null) {
    console.log(`skipped: ${binary} offers no test bridge (it ended without printing GLIMBRA_TEST_BRIDGE)`);
  } else if (bridge) {
    try {
      await browserChecks(bridge);
    } catch (error) {
      results.push(false);
      console.log(`FAIL - browser: ${error instanceof Error ? error.message : String(error)}`);
    }
  }
  await stopProgram();
  const passed = results.filter(Boolean).length;
  const failed = results.length - passed;
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed > 0 ? 1 : 0);
}

await main();
