// The real page against the real program: the release build behind its test bridge, driven in Debian's Chromium,
// on Glimbra folders of 500 and 50,000 captures (made once under build/bench/program/, scanned and with their
// thumbnails cached by a first visit). The reference, in the same run, is bench/page-bare: a virtualised grid and
// list of the same cards from the same snapshot and thumbnails, without the program's page around them.
//
// Usage: node bench/page_program.mjs [path to glimbra-pro]   (build/release/glimbra-pro by default)
// GLIMBRA_BENCH_SIZES=300,50000 changes the library sizes; the ratios need 500 and 50000. GLIMBRA_BENCH_FIXTURES=<folder>
// keeps the Glimbra folders there instead (one folder per build of the program, each with caches of its own).
import { spawn } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize, resolve } from "node:path";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";
import { BARE_OUT, buildBarePage } from "./support/bare_page.mjs";
import { fixtureFolders, makeFixture } from "./support/library_fixture.mjs";
import { newestRenderer, rendererPids, searchSession, SEARCHES } from "./support/search_session.mjs";
import { starToggles } from "./support/star_toggles.mjs";
import { CHROMIUM, CHROMIUM_ARGS } from "../tests/e2e/harness.mjs";

const ROOT = resolve(import.meta.dirname, "..");
const BINARY = resolve(process.argv[2] ?? join(ROOT, "build/release/glimbra-pro"));
const SIZES = (process.env.GLIMBRA_BENCH_SIZES ?? "500,50000").split(",").map(Number);
const VIEWPORT = { width: 1440, height: 900 };
const LIMIT_MS = 600_000;
const START_RUNS = 3;
const SCROLL_RUNS = 3;
const SCROLL_FRAMES = 240;
const KEYSTROKES = 7;
const STAR_TOGGLES = 24;
const SNAPSHOT_RUNS = 5;
// One capture in ten is an invoice; the search for "i" finds exactly those ("capture" and "Work" have no i).
const SEARCH_LETTER = "i";
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };

const running = new Set();
process.on("exit", () => {
  for (const child of running) child.kill("SIGKILL");
});

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, share) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))];
};
const fixed = (value) => value.toFixed(1);
const begunAt = performance.now();
// Where a long run stands, on the error stream: the start at 50,000 captures takes minutes on a loaded machine.
const progress = (what) => console.error(`# ${((performance.now() - begunAt) / 1000).toFixed(0)} s: ${what}`);

async function until(what, condition, limit = LIMIT_MS) {
  const deadline = Date.now() + limit;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting until ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

// ---------------------------------------------------------------------------------------------------------------
// The program and the browser.

function startProgram(folders) {
  const env = {
    ...process.env,
    HOME: folders.home,
    XDG_CONFIG_HOME: folders.config,
    XDG_DATA_HOME: folders.data,
    XDG_CACHE_HOME: folders.cache,
  };
  const startedAt = performance.timeOrigin + performance.now();
  const child = spawn(BINARY, ["--test-bridge"], { env, stdio: ["ignore", "pipe", "inherit"] });
  running.add(child);
  child.on("exit", () => running.delete(child));
  return new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error("the program offered no bridge")), LIMIT_MS);
    child.on("exit", (code) => fail(new Error(`the program ended (${code})`)));
    createInterface({ input: child.stdout }).on("line", (line) => {
      const match = /^GLIMBRA_TEST_BRIDGE (\S+) (\S+)$/.exec(line.trim());
      if (!match) return;
      clearTimeout(timer);
      done({ child, url: match[1], token: match[2], startedAt, bridgeAt: performance.timeOrigin + performance.now() });
    });
  });
}

async function stopProgram(program) {
  if (program.child.exitCode !== null) return;
  const ended = new Promise((done) => program.child.once("exit", done));
  program.child.kill("SIGTERM");
  const timer = setTimeout(() => program.child.kill("SIGKILL"), 30_000);
  await ended;
  clearTimeout(timer);
}

function ipcResponse(program, name, args = {}) {
  return fetch(`${program.url}/ipc/${name}`, {
    method: "POST",
    headers: { "X-Glimbra-Token": program.token, "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
}

async function ipc(program, name, args = {}) {
  return (await ipcResponse(program, name, args)).text();
}

// The program's resident memory now and at its peak so far, in MiB.
function residentMiB(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kib = (field) => Number(new RegExp(`${field}:\\s+(\\d+)`).exec(status)[1]);
  return { now: kib("VmRSS") / 1024, peak: kib("VmHWM") / 1024 };
}

let browser;
let browserSession;
async function openPage(token) {
  const context = await browser.newContext({ viewport: VIEWPORT, extraHTTPHeaders: { "X-Glimbra-Token": token } });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
  return { page, close: () => context.close() };
}

// Marks, in the page's own clock, the first frame that shows a card and the first that shows a loaded thumbnail.
function watchStart() {
  const seen = {};
  window.__benchStart = seen;
  const tick = () => {
    const now = performance.timeOrigin + performance.now();
    if (seen.card === undefined && document.querySelector(".capture-card")) seen.card = now;
    const image = document.querySelector(".capture-card img");
    if (image && image.complete && image.naturalWidth > 0) {
      seen.thumbnail = now;
      return;
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

// ---------------------------------------------------------------------------------------------------------------
// What is measured in the page.

// Frame times while the view scrolls from top to bottom in SCROLL_FRAMES steps, one step per frame.
function scrollFrames(page, selector) {
  return page.evaluate(
    ({ selector, steps }) =>
      new Promise((done) => {
        const view = document.querySelector(selector);
        view.scrollTop = 0;
        const distance = view.scrollHeight - view.clientHeight;
        const times = [];
        let step = 0;
        let last = performance.now();
        const tick = () => {
          const now = performance.now();
          times.push(now - last);
          last = now;
          step += 1;
          if (step > steps) {
            // Back at the top, and done once a frame has shown it, so what comes next finds the top rows in the page.
            view.scrollTop = 0;
            requestAnimationFrame(() => done(times.slice(1)));
            return;
          }
          view.scrollTop = (distance * step) / steps;
          requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      }),
    { selector, steps: SCROLL_FRAMES },
  );
}

// The median of the runs' p95 frame times, and where the renderer's main thread spent a frame on average (script,
// style, layout), from Chromium's own counters, to tell which part of the work a slow frame is.
const SPENT = { script: "ScriptDuration", style: "RecalcStyleDuration", layout: "LayoutDuration" };

async function scrollP95(page, selector, who) {
  const session = await page.context().newCDPSession(page);
  await session.send("Performance.enable");
  const counters = async () =>
    Object.fromEntries((await session.send("Performance.getMetrics")).metrics.map(({ name, value }) => [name, value]));
  const before = await counters();
  const p95s = [];
  for (let run = 0; run < SCROLL_RUNS; run += 1) p95s.push(percentile(await scrollFrames(page, selector), 0.95));
  const after = await counters();
  await session.detach();
  const frames = SCROLL_RUNS * SCROLL_FRAMES;
  const spent = Object.entries(SPENT).map(
    ([label, name]) => `${label} ${fixed(((after[name] - before[name]) * 1000) / frames)}`,
  );
  console.log(`# ${who} scrolling: p95 frame ${fixed(median(p95s))} ms; a frame's ${spent.join(", ")} ms`);
  return median(p95s);
}

// Arms a probe that resolves, after the next key press, with the time to the frame that shows `letter` in the
// search field and (when `filtered` is given) to the frame whose cards all pass `filtered`.
function armKeyProbe(page, { letter, expectFiltered }) {
  return page.evaluate(
    ({ letter, expectFiltered }) => {
      window.__benchProbe = new Promise((done) => {
        const input = document.querySelector('input[type="search"]');
        let pressedAt = null;
        let letterAt = null;
        addEventListener("keydown", (event) => (pressedAt = event.timeStamp), { capture: true, once: true });
        const filtered = () => {
          if (expectFiltered === null) return true;
          const cards = [...document.querySelectorAll(".capture-card")];
          const invoices = cards.filter((card) => card.title.startsWith("invoice")).length;
          return cards.length > 0 && (expectFiltered ? invoices === cards.length : invoices < cards.length);
        };
        const deadline = performance.now() + 600_000;
        const tick = () => {
          const now = performance.now();
          if (pressedAt !== null) {
            if (letterAt === null && input.value === letter) letterAt = now;
            if (letterAt !== null && filtered()) {
              done({ letter: letterAt - pressedAt, grid: now - pressedAt });
              return;
            }
          }
          if (now > deadline) return done(null);
          requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      });
    },
    { letter, expectFiltered },
  );
}

// Key press to the letter painted in the search field, and to the filtered grid painted (when `grid`).
async function searchKeystrokes(page, grid) {
  const field = page.locator('input[type="search"]').first();
  await field.click();
  await field.fill("");
  const letters = [];
  const grids = [];
  for (let stroke = 0; stroke < KEYSTROKES; stroke += 1) {
    await armKeyProbe(page, { letter: SEARCH_LETTER, expectFiltered: grid ? true : null });
    await page.keyboard.press(SEARCH_LETTER);
    const result = await page.evaluate(() => window.__benchProbe);
    if (!result) throw new Error("the search never showed its result");
    letters.push(result.letter);
    grids.push(result.grid);
    await armKeyProbe(page, { letter: "", expectFiltered: grid ? false : null });
    await page.keyboard.press("Backspace");
    if (!(await page.evaluate(() => window.__benchProbe))) throw new Error("the cleared search never showed");
  }
  return { letter: median(letters), grid: median(grids) };
}

// metadata_set as a page calls it through the bridge: spaced out (idle), then back to back (busy; the store saves
// in the pauses, once its quiet period has passed). `raw` calls it with a plain fetch from a page with nothing else in
// it, the reference for the program's page.
function metadataSetLatency(page, ids, raw) {
  return page.evaluate(
    async ({ ids, raw }) => {
      const invoke = raw
        ? (cmd, args) =>
            fetch(`/ipc/${cmd}`, {
              method: "POST",
              headers: { "Content-Type": "application/json" },
              body: JSON.stringify(args),
            }).then((response) => response.text())
        : window.__glimbraBridge.invoke;
      const record = (index) => ({
        isFavorite: false,
        tags: ["bench"],
        notes: `note ${index}`,
        sourceURL: "",
        viewport: "",
      });
      const p99 = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.99)];
      const call = async (index) => {
        const begun = performance.now();
        await invoke("metadata_set", { id: ids[index % ids.length], metadata: record(index) });
        return performance.now() - begun;
      };
      const idle = [];
      for (let index = 0; index < 40; index += 1) {
        idle.push(await call(index));
        await new Promise((done) => setTimeout(done, 250));
      }
      const busy = [];
      for (let index = 0; index < 400; index += 1) {
        busy.push(await call(index));
        await new Promise((done) => setTimeout(done, 2));
      }
      return { idle: p99(idle), busy: p99(busy) };
    },
    { ids, raw },
  );
}

// ---------------------------------------------------------------------------------------------------------------
// One library size.

// Opens the program on the fixture until its first thumbnails show; with `warm`, waits for the scan and for every
// visible thumbnail, so that later starts find the library scanned and the thumbnails cached.
async function visit(folders, warm) {
  const program = await startProgram(folders);
  const { page, close } = await openPage(program.token);
  await page.addInitScript(watchStart);
  const navigatedAt = performance.timeOrigin + performance.now();
  await page.goto(`${program.url}/`);
  const start = await until("the first thumbnail shows", () =>
    page.evaluate(() => window.__benchStart?.thumbnail && window.__benchStart),
  );
  // A snapshot asked while the library is still being scanned comes back empty; the one that fills the grid is the
  // last to arrive before the first card.
  const timing = await page.evaluate((cardAt) => {
    const paint = performance.getEntriesByName("first-contentful-paint")[0];
    const origin = performance.timeOrigin;
    const snapshots = performance
      .getEntriesByType("resource")
      .filter((entry) => entry.name.includes("/ipc/library_snapshot"));
    const filling = snapshots.filter((entry) => origin + entry.responseEnd <= cardAt).at(-1);
    return {
      pageAt: origin,
      firstPaintAt: paint ? origin + paint.startTime : null,
      firstSnapshotAsked: snapshots.length > 0 ? origin + snapshots[0].startTime : null,
      snapshotAsked: filling ? origin + filling.startTime : null,
      snapshotFirstByte: filling ? origin + filling.responseStart : null,
      snapshotIn: filling ? origin + filling.responseEnd : null,
    };
  }, start.card);
  if (warm) {
    await until(
      "the scan ends",
      async () => JSON.parse(await ipc(program, "library_status")).value?.isScanning === false,
    );
    await until("every visible thumbnail is loaded", () =>
      page.evaluate(() => {
        const images = [...document.querySelectorAll(".capture-card img")];
        return images.length > 0 && images.every((image) => image.complete && image.naturalWidth > 0);
      }),
    );
  }
  return {
    program,
    page,
    close,
    timeline: { ...timing, ...start, navigatedAt, startedAt: program.startedAt, bridgeAt: program.bridgeAt },
  };
}

function searchTable(who, { before, after, longest, longestThread }) {
  console.log(
    `# ${SEARCHES.length} searches, ${who}: renderer ${fixed(before.resident)} -> ${fixed(after.resident)} MiB, ` +
      `JavaScript heap ${fixed(before.heap)} -> ${fixed(after.heap)} MiB; longest task ${fixed(longestThread)} ms ` +
      `of the main thread's processor time, ${fixed(longest)} ms by the clock (0: none over 50 ms)`,
  );
}

function startTable(count, timelines) {
  const rows = [
    ["program start to bridge ready", (t) => t.bridgeAt - t.startedAt],
    ["bridge ready to page navigation", (t) => t.pageAt - t.bridgeAt],
    ["navigation to first paint", (t) => t.firstPaintAt - t.pageAt],
    ["first paint to first snapshot asked", (t) => t.firstSnapshotAsked - t.firstPaintAt],
    ["first snapshot asked to the filling one (scan)", (t) => t.snapshotAsked - t.firstSnapshotAsked],
    ["snapshot asked to first byte (back end)", (t) => t.snapshotFirstByte - t.snapshotAsked],
    ["snapshot transfer", (t) => t.snapshotIn - t.snapshotFirstByte],
    ["snapshot in to first card", (t) => t.card - t.snapshotIn],
    ["first card to first thumbnail", (t) => t.thumbnail - t.card],
    ["program start to first thumbnail", (t) => t.thumbnail - t.startedAt],
  ];
  console.log(`# start-up at ${count} captures (ms, median of ${timelines.length} starts)`);
  for (const [label, span] of rows) console.log(`#   ${label.padEnd(48)} ${fixed(median(timelines.map(span)))}`);
}

async function measureSize(count, bare) {
  const folders = fixtureFolders(count);
  const stamp = join(folders.root, "ready");
  if (!existsSync(stamp)) {
    console.log(`# making a Glimbra folder of ${count} captures, scanned and with its first thumbnails cached`);
    makeFixture(count);
    progress(`first visit at ${count}`);
    const first = await visit(folders, true);
    await first.close();
    await stopProgram(first.program);
    writeFileSync(stamp, "");
  }

  const timelines = [];
  let last = null;
  for (let run = 0; run < START_RUNS; run += 1) {
    if (last) {
      await last.close();
      await stopProgram(last.program);
    }
    progress(`start ${run + 1} at ${count}`);
    last = await visit(folders, false);
    timelines.push(last.timeline);
  }
  startTable(count, timelines);
  const { program, page } = last;
  await until(
    "the scan ends",
    async () => JSON.parse(await ipc(program, "library_status")).value?.isScanning === false,
  );
  await until("the grid is full", async () => (await page.locator(".capture-card").count()) > 12);

  const figures = { start: median(timelines.map((t) => t.thumbnail - t.startedAt)) };

  // The snapshot through the bridge, against JSON.stringify of the same data here, and the memory it leaves.
  progress(`snapshots at ${count}`);
  const before = residentMiB(program.child.pid);
  // The bridge declares the reply's length, so its answer begins only once the whole text is written: the time to
  // the first byte is the back end's build, the rest its way into this process.
  const builds = [];
  const calls = [];
  let text = "";
  for (let run = 0; run < SNAPSHOT_RUNS; run += 1) {
    const begun = performance.now();
    const response = await ipcResponse(program, "library_snapshot");
    builds.push(performance.now() - begun);
    text = await response.text();
    calls.push(performance.now() - begun);
  }
  const value = JSON.parse(text);
  const stringifies = [];
  let reference = "";
  for (let run = 0; run < SNAPSHOT_RUNS; run += 1) {
    const begun = performance.now();
    reference = JSON.stringify(value);
    stringifies.push(performance.now() - begun);
  }
  await new Promise((done) => setTimeout(done, 2000));
  const after = residentMiB(program.child.pid);
  figures.snapshot = {
    build: median(builds),
    call: median(calls),
    stringify: median(stringifies),
    bytes: text.length,
    reference: reference.length,
  };
  console.log(
    `# snapshot at ${count}: ${(text.length / 2 ** 20).toFixed(1)} MiB (${fixed(text.length / count)} bytes a capture) ` +
      `built in ${fixed(figures.snapshot.build)} ms, in hand through the bridge in ${fixed(figures.snapshot.call)} ms; ` +
      `JSON.stringify ${fixed(figures.snapshot.stringify)} ms; ` +
      `program memory ${fixed(before.now)} MiB before ${SNAPSHOT_RUNS} snapshots (peak ${fixed(before.peak)} MiB), ` +
      `${fixed(after.now)} MiB 2 s after (peak ${fixed(after.peak)} MiB)`,
  );

  // Twenty searches typed as the first thing after the start: the longest task meanwhile and the memory they leave.
  progress(`searches at ${count}`);
  figures.searches = await searchSession(page, await newestRenderer(browserSession), LIMIT_MS);
  searchTable(`ours at ${count}`, figures.searches);

  progress(`page figures at ${count}`);
  figures.grid = await scrollP95(page, ".capture-grid", `our grid at ${count}`);
  figures.star = await starToggles(page, STAR_TOGGLES, LIMIT_MS);
  figures.search = await searchKeystrokes(page, true);
  const edited = value.value.result.captures.slice(0, 200).map((capture) => capture.id);
  figures.metadataSet = await metadataSetLatency(page, edited, false);
  await page.getByRole("button", { name: "Show as List" }).click();
  await page.locator(".capture-list").waitFor();
  figures.list = await scrollP95(page, ".capture-list", `our list at ${count}`);
  await page.getByRole("button", { name: "Show as Grid" }).click();
  const size = await page
    .locator(".capture-grid")
    .evaluate((grid) => ({ width: grid.clientWidth, height: grid.clientHeight }));
  console.log(
    `# ours at ${count}: start ${fixed(figures.start)} ms; p95 frame grid ${fixed(figures.grid)} ms, list ` +
      `${fixed(figures.list)} ms; search letter ${fixed(figures.search.letter)} ms, grid ${fixed(figures.search.grid)} ms; ` +
      `star ${fixed(figures.star)} ms; metadata_set through the bridge p99 ${figures.metadataSet.idle.toFixed(2)} ms ` +
      `idle, ${figures.metadataSet.busy.toFixed(2)} ms back to back`,
  );

  // The bare grid and list on the same snapshot and thumbnails, at the program grid's size.
  figures.bare = {};
  progress(`bare page at ${count}`);
  for (const view of ["grid", "list"]) {
    const { page: barePage, close } = await openPage(program.token);
    const query = new URLSearchParams({ bridge: program.url, view, width: size.width, height: size.height });
    bare.snapshot = text;
    await barePage.goto(`${bare.url}/?${query}`);
    await barePage
      .locator(view === "list" ? ".capture-row" : ".capture-card")
      .first()
      .waitFor({ timeout: LIMIT_MS });
    figures.bare[view] = await scrollP95(
      barePage,
      view === "list" ? ".capture-list" : ".capture-grid",
      `the bare ${view} at ${count}`,
    );
    if (view === "grid") figures.bare.letter = (await searchKeystrokes(barePage, false)).letter;
    await close();
  }
  // The same searches in the bare grid filtering by name as it is typed, the work done as plainly as it can be.
  {
    const renderers = await rendererPids(browserSession);
    const { page: barePage, close } = await openPage(program.token);
    const query = new URLSearchParams({ bridge: program.url, view: "grid", filter: "1", ...size });
    await barePage.goto(`${bare.url}/?${query}`);
    await barePage.locator(".capture-card").first().waitFor({ timeout: LIMIT_MS });
    figures.bare.searches = await searchSession(barePage, await newestRenderer(browserSession, renderers), LIMIT_MS);
    searchTable(`bare at ${count}`, figures.bare.searches);
    await close();
  }
  // The same metadata_set calls from an empty document of the bridge's own origin.
  const { page: blank, close: closeBlank } = await openPage(program.token);
  await blank.goto(`${program.url}/empty`);
  figures.bare.metadataSet = await metadataSetLatency(blank, edited, true);
  await closeBlank();
  console.log(
    `# bare at ${count}: p95 frame grid ${fixed(figures.bare.grid)} ms, list ${fixed(figures.bare.list)} ms; ` +
      `search letter ${fixed(figures.bare.letter)} ms; metadata_set p99 ` +
      `${figures.bare.metadataSet.idle.toFixed(2)} ms idle, ${figures.bare.metadataSet.busy.toFixed(2)} ms back to back`,
  );

  await last.close();
  await stopProgram(program);
  return figures;
}

// ---------------------------------------------------------------------------------------------------------------

async function serveBare() {
  await buildBarePage();
  const state = { snapshot: "" };
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    if (path === "/snapshot.json") {
      response.writeHead(200, { "Content-Type": "application/json" }).end(state.snapshot);
      return;
    }
    const file = join(BARE_OUT, path === "/" ? "index.html" : path);
    if (!file.startsWith(BARE_OUT) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return Object.assign(state, { url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() });
}

const ratio = (name, value, target) => console.log(`RATIO ${name} ${value.toFixed(3)} target <= ${target}`);

const bare = await serveBare();
browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
browserSession = await browser.newBrowserCDPSession();
let failed = false;
try {
  const figures = {};
  for (const count of SIZES) figures[count] = await measureSize(count, bare);
  const small = figures[500];
  const large = figures[50_000];
  if (small && large) {
    ratio("page_scroll_p95_frame", large.grid / large.bare.grid, 1.5);
    ratio("page_list_scroll_p95_frame", large.list / large.bare.list, 1.5);
    ratio("page_search_keystroke", large.search.letter / large.bare.letter, 1.5);
    ratio("page_search_keystroke_grid", large.search.grid / small.search.grid, 2);
    const growth = (searches) => searches.after.resident / searches.before.resident;
    ratio("page_search_renderer_growth", growth(large.searches) / growth(large.bare.searches), 1.05);
    console.log(`RATIO page_search_longest_task_ms ${large.searches.longestThread.toFixed(1)} target <= 50`);
    ratio("page_search_longest_task", large.searches.longestThread / large.bare.searches.longestThread, 1.5);
    ratio("page_star_toggle", large.star / small.star, 1.5);
    ratio("page_start_to_thumbnails", large.start / small.start, 2);
    ratio("snapshot_bytes_per_capture", large.snapshot.bytes / large.snapshot.reference, 1.0);
    ratio("snapshot_build", large.snapshot.build / large.snapshot.stringify, 1.0);
    ratio("metadata_set_p99", large.metadataSet.busy / large.bare.metadataSet.busy, 1.5);
  }
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  await browser.close();
  bare.close();
}
process.exit(failed ? 1 : 0);
