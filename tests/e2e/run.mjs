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
// How long a check waits for what should happen at once: only a fault, never a busy machine, reaches it.
const PATIENCE_MS = 60_000;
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
      await page.waitForSelector("#root > *", { timeout: PATIENCE_MS });
      await page.waitForFunction(() => window.__glimbraBridge !== undefined, null, { timeout: PATIENCE_MS });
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
      const outcome = await page.evaluate(async (patience) => {
        // A page without the policy reports no violation: give up waiting after a while.
        const violation = new Promise((resolve) => {
          document.addEventListener("securitypolicyviolation", (event) => resolve(event.effectiveDirective), {
            once: true,
          });
          setTimeout(() => resolve("no violation reported"), patience);
        });
        const script = document.createElement("script");
        script.textContent = "window.__inlineScriptRan = true;";
        document.body.append(script);
        return { ran: window.__inlineScriptRan === true, directive: await violation };
      }, PATIENCE_MS);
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
  } finally {
    await context.close();
  }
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
