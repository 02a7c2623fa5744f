// The capture grid in Chromium at 50,000 captures against the same page at 500: DOM cards, time from the snapshot
// to the first painted grid, the 95th-percentile frame time while scrolling the whole grid, and a click on a card's
// star to the frame that shows it changed.
//
// Usage: node bench/page_grid.mjs (builds the benchmark page with Vite into build/bench/page first).
import { execFileSync } from "node:child_process";
import { createReadStream, existsSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, resolve } from "node:path";
import { chromium } from "playwright-core";
import { starToggles } from "./support/star_toggles.mjs";

const ROOT = resolve(import.meta.dirname, "..");
const OUT = join(ROOT, "build/bench/page");
const SMALL = 500;
const LARGE = 50_000;
const RUNS = 3;
const SCROLL_FRAMES = 240;
const STAR_TOGGLES = 8;
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };

execFileSync("npx", ["vite", "build", "--config", "bench/page/vite.config.ts"], { cwd: ROOT, stdio: "inherit" });

const server = createServer((request, response) => {
  const path = join(OUT, new URL(request.url, "http://x").pathname.replace(/^\/$/, "/index.html"));
  if (!path.startsWith(OUT) || !existsSync(path)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { "Content-Type": TYPES[extname(path)] ?? "application/octet-stream" });
  createReadStream(path).pipe(response);
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const base = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
});

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function measure(count) {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.goto(`${base}/?count=${count}`);
  await page.waitForFunction(() => window.benchPaintedAt !== undefined, null, { timeout: 120_000 });
  const paint = await page.evaluate(() => window.benchPaintedAt - window.benchSnapshotAt);
  const frames = await page.evaluate(
    (steps) =>
      new Promise((done) => {
        const grid = document.querySelector(".capture-grid");
        const distance = grid.scrollHeight - grid.clientHeight;
        const times = [];
        let cards = 0;
        let step = 0;
        let last = performance.now();
        const tick = (now) => {
          times.push(now - last);
          last = now;
          cards = Math.max(cards, document.querySelectorAll(".capture-card").length);
          step += 1;
          if (step > steps) {
            done({ times: times.slice(1), cards });
            return;
          }
          grid.scrollTop = (distance * step) / steps;
          requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      }),
    SCROLL_FRAMES,
  );
  await page.evaluate(() => {
    document.querySelector(".capture-grid").scrollTop = 0;
  });
  const star = await starToggles(page, STAR_TOGGLES, 120_000);
  await page.close();
  const sorted = [...frames.times].sort((a, b) => a - b);
  return { paint, p95: sorted[Math.floor(sorted.length * 0.95)], cards: frames.cards, star };
}

try {
  const small = [];
  const large = [];
  for (let run = 0; run < RUNS; run += 1) {
    small.push(await measure(SMALL));
    large.push(await measure(LARGE));
  }
  const pick = (runs, key) => median(runs.map((run) => run[key]));
  const ratio = (key) => pick(large, key) / pick(small, key);
  console.log(
    `grid at ${SMALL}: cards ${pick(small, "cards")}, paint ${pick(small, "paint").toFixed(1)} ms, p95 frame ${pick(small, "p95").toFixed(1)} ms, star ${pick(small, "star").toFixed(1)} ms`,
  );
  console.log(
    `grid at ${LARGE}: cards ${pick(large, "cards")}, paint ${pick(large, "paint").toFixed(1)} ms, p95 frame ${pick(large, "p95").toFixed(1)} ms, star ${pick(large, "star").toFixed(1)} ms`,
  );
  console.log(`RATIO page_grid_dom_cards ${ratio("cards").toFixed(3)} target <= 1.1`);
  console.log(`RATIO page_grid_first_paint ${ratio("paint").toFixed(3)} target <= 3`);
  console.log(`RATIO page_grid_scroll_p95_frame ${ratio("p95").toFixed(3)} target <= 1.2`);
  console.log(`RATIO page_star_toggle ${ratio("star").toFixed(3)} target <= 1.5`);
} finally {
  await browser.close();
  server.close();
}
