// Twenty searches typed letter by letter into a page's search field, as a user types them: each waited for until the
// captures shown all match, then cleared. Gives the longest task the page's main thread ran meanwhile, by the clock
// (the page's own long-task entries) and by the thread's processor time (a trace; on a loaded machine the clock also
// counts the time the thread waited for a processor), and the memory of the page's renderer process and of its
// JavaScript heap before and after, each measured after a collection of garbage.
import { readFileSync } from "node:fs";

// Each finds captures in the benchmark's folders of 500 captures and more ("capture 000123.png", "invoice 000120.png").
export const SEARCHES = [
  "0042",
  "invoice",
  "123",
  "capture 0003",
  "77",
  "9",
  "invoice 0001",
  "314",
  "4",
  "55",
  "capture 0002",
  "0049",
  "21",
  "invoice 00046",
  "33",
  "0010",
  "capture",
  "45",
  "6",
  "invoice 0002",
];
const TYPING_DELAY_MS = 60;
const SETTLE_MS = 1500;

function residentMiB(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]) / 1024;
}

/** The process ids of the browser's renderers now. */
export async function rendererPids(browserSession) {
  const { processInfo } = await browserSession.send("SystemInfo.getProcessInfo");
  return processInfo.filter((entry) => entry.type === "renderer").map((entry) => entry.id);
}

/** The renderer among those not in `before` that holds the most memory: the one a page just opened runs in. */
export async function newestRenderer(browserSession, before = []) {
  const pids = (await rendererPids(browserSession)).filter((pid) => !before.includes(pid));
  return pids.sort((a, b) => residentMiB(b) - residentMiB(a))[0];
}

async function memory(page, session, pid) {
  await session.send("HeapProfiler.collectGarbage");
  await new Promise((done) => setTimeout(done, SETTLE_MS));
  await session.send("HeapProfiler.collectGarbage");
  const { usedSize } = await session.send("Runtime.getHeapUsage");
  return { resident: residentMiB(pid), heap: usedSize / 2 ** 20 };
}

async function waitForResult(page, word, limitMs) {
  await page.waitForFunction(
    (word) =>
      new Promise((done) =>
        requestAnimationFrame(() =>
          requestAnimationFrame(() => {
            const titles = [...document.querySelectorAll(".capture-card")].map((card) => card.title.toLowerCase());
            done(titles.length > 0 && titles.every((title) => title.includes(word)));
          }),
        ),
      ),
    word,
    { timeout: limitMs, polling: 50 },
  );
}

// The longest task of the renderer's main thread in a trace, by its processor time, in ms.
function longestThreadTask(trace) {
  const events = JSON.parse(trace.toString()).traceEvents;
  const main = new Set(
    events
      .filter((event) => event.name === "thread_name" && event.args?.name === "CrRendererMain")
      .map((event) => `${event.pid}/${event.tid}`),
  );
  return events
    .filter((event) => event.name === "RunTask" && main.has(`${event.pid}/${event.tid}`))
    .reduce((longest, event) => Math.max(longest, (event.tdur ?? 0) / 1000), 0);
}

/** The twenty searches in `page`, whose renderer is the process `pid`. */
export async function searchSession(page, pid, limitMs) {
  const browser = page.context().browser();
  const session = await page.context().newCDPSession(page);
  const field = page.locator('input[type="search"]').first();
  await field.click();
  await field.fill("");
  const before = await memory(page, session, pid);
  await page.evaluate(() => {
    window.__benchLongest = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__benchLongest = Math.max(window.__benchLongest, entry.duration);
    }).observe({ type: "longtask" });
  });
  await browser.startTracing(page, { categories: ["devtools.timeline", "disabled-by-default-devtools.timeline"] });
  for (const word of SEARCHES) {
    await field.pressSequentially(word, { delay: TYPING_DELAY_MS });
    await waitForResult(page, word, limitMs);
    await field.fill("");
  }
  await new Promise((done) => setTimeout(done, SETTLE_MS));
  const longestThread = longestThreadTask(await browser.stopTracing());
  const longest = await page.evaluate(() => window.__benchLongest);
  const after = await memory(page, session, pid);
  await session.detach();
  return { before, after, longest, longestThread };
}
