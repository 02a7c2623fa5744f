// What the browser tests share: the program started behind its test bridge in folders of the test's own, a Chromium
// page on it, and the record of checks.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

/** The system's Chromium and the switches that keep it quiet and off the network; the benchmarks use them too. */
export const CHROMIUM = "/usr/bin/chromium";
export const CHROMIUM_ARGS = [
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
/** How long a check waits for what should happen at once: only a fault, never a busy machine, reaches it. */
export const WAIT_MS = 60_000;

const scratch = [];
const running = new Set();
const results = [];

/** A fresh temporary folder, removed when the tests end. */
export function freshFolder(name) {
  const folder = mkdtempSync(join(tmpdir(), `glimbra-e2e-${name}-`));
  scratch.push(folder);
  return folder;
}

/** A home and the three XDG folders of one user of the program, kept across its restarts. */
export function programFolders() {
  const root = freshFolder("user");
  const folders = {
    home: join(root, "home"),
    config: join(root, "config"),
    data: join(root, "data"),
    cache: join(root, "cache"),
  };
  for (const folder of Object.values(folders)) mkdirSync(folder, { recursive: true });
  return folders;
}

export function cleanUp() {
  for (const child of running) {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
  }
  for (const folder of scratch) rmSync(folder, { recursive: true, force: true });
}

/**
 * Starts the program's test bridge for `folders`. Resolves with {url, token, child}, or with null when the program
 * ended successfully without offering one (a build without the bridge); anything else is an error.
 */
export function startProgram(binary, folders) {
  const env = {
    ...process.env,
    HOME: folders.home,
    XDG_CONFIG_HOME: folders.config,
    XDG_DATA_HOME: folders.data,
    XDG_CACHE_HOME: folders.cache,
  };
  const child = spawn(binary, ["--test-bridge"], { env, stdio: ["ignore", "pipe", "inherit"] });
  running.add(child);
  child.on("exit", () => running.delete(child));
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
        finish(() => resolve({ url: match[1], token: match[2], child }));
      }
    });
    child.on("exit", (code, signal) => {
      if (found) return;
      if (code === 0) finish(() => resolve(null));
      else
        finish(() => reject(new Error(`the program ended before offering its bridge (${signal ?? `exit ${code}`})`)));
    });
  });
}

/** Ends the program the way closing its window does, so it saves what it must. */
export async function stopProgram(program) {
  const child = program?.child;
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((resolve) => child.once("exit", resolve));
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), STOP_LIMIT_MS);
  await ended;
  clearTimeout(timer);
}

/**
 * A Chromium page that talks to `program`'s bridge; `close` ends the browser. Headless, it hides its scroll bars
 * unless `scrollBars` asks for them, as the checks that press on one do.
 */
export async function openBrowser(program, { scrollBars = false } = {}) {
  const context = await chromium.launchPersistentContext(freshFolder("chromium"), {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    ignoreDefaultArgs: scrollBars ? ["--hide-scrollbars"] : [],
  });
  await context.setExtraHTTPHeaders({ "X-Glimbra-Token": program.token });
  const page = context.pages()[0] ?? (await context.newPage());
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(error.message));
  return { page, pageErrors, close: () => context.close() };
}

/** Two frames after a change, so the page has laid out and drawn it. */
export async function drawn(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

/** Announces a back-end event to the page through the bridge. */
export async function announce(program, event, payload) {
  const response = await fetch(`${program.url}/events/${event}`, {
    method: "POST",
    headers: { "X-Glimbra-Token": program.token, "Content-Type": "application/json" },
    body: JSON.stringify(payload),
  });
  const reply = await response.json();
  if (!reply.ok) throw new Error(`announcing ${event}: ${reply.error}`);
}

export async function check(name, body) {
  try {
    await body();
    results.push(true);
    console.log(`ok - ${name}`);
  } catch (error) {
    results.push(false);
    console.log(`FAIL - ${name}: ${error instanceof Error ? error.message : String(error)}`);
  }
}

/** Records a failure that happened outside any check. */
export function fail(what, error) {
  results.push(false);
  console.log(`FAIL - ${what}: ${error instanceof Error ? error.message : String(error)}`);
}

export function summary() {
  const passed = results.filter(Boolean).length;
  return { passed, failed: results.length - passed };
}

export function expectEqual(actual, expected, what) {
  if (JSON.stringify(actual) !== JSON.stringify(expected)) {
    throw new Error(`${what}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
  }
}

/** Waits until `read` (run in the test) gives `expected`; fails with what it last gave. */
export async function waitForValue(read, expected, what, limit = WAIT_MS) {
  const deadline = Date.now() + limit;
  let last;
  for (;;) {
    last = await read();
    if (JSON.stringify(last) === JSON.stringify(expected)) return;
    if (Date.now() > deadline)
      throw new Error(`${what}: expected ${JSON.stringify(expected)}, still ${JSON.stringify(last)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
