// Page benchmarks: builds each page under bench/page-*/ with Vite, serves it on loopback and drives it in
// Debian's Chromium. A page offers window.runBench(size) and resolves with named figures; each is measured at a
// small and a large library in the same run, alternating, and the best of the rounds is compared.
//
// Usage: node bench/page_bench.mjs
import { createServer } from "node:http";
import { readFileSync, existsSync } from "node:fs";
import { extname, join, normalize, resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { chromium } from "playwright-core";
import { build } from "vite";

const ROOT = resolve(import.meta.dirname, "..");
const OUT = join(ROOT, "build", "page-bench");
const CHROMIUM = "/usr/bin/chromium";
const ROUNDS = 3;

const BENCHES = [
  {
    page: "page-notes",
    small: 500,
    large: 50_000,
    figures: [
      { key: "p95", name: "notes_keystroke_50k_vs_500", op: "<=", target: 1.5 },
      { key: "first", name: "notes_first_keystroke_50k_vs_500", op: "<=", target: 1.5 },
    ],
  },
];

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };

async function buildPage(page) {
  const outDir = join(OUT, page);
  await build({
    root: join(ROOT, "bench", page),
    base: "./",
    logLevel: "warn",
    plugins: [react()],
    build: { outDir, emptyOutDir: true, modulePreload: false },
  });
  return outDir;
}

function serve(folder) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    const file = join(folder, path === "/" ? "index.html" : path);
    if (!file.startsWith(folder) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    response.end(readFileSync(file));
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done(server)));
}

async function measure(browser, url, size) {
  const page = await browser.newPage();
  try {
    await page.goto(url);
    return await page.evaluate((n) => window.runBench(n), size);
  } finally {
    await page.close();
  }
}

const browser = await chromium.launch({
  executablePath: CHROMIUM,
  headless: true,
  args: ["--no-sandbox", "--disable-gpu"],
});
let failed = false;
try {
  for (const bench of BENCHES) {
    const folder = await buildPage(bench.page);
    const server = await serve(folder);
    const url = `http://127.0.0.1:${server.address().port}/`;
    const small = {};
    const large = {};
    const best = (kept, figures) => {
      for (const [key, value] of Object.entries(figures)) kept[key] = Math.min(kept[key] ?? Infinity, value);
    };
    for (let round = 0; round < ROUNDS; round++) {
      best(small, await measure(browser, url, bench.small));
      best(large, await measure(browser, url, bench.large));
    }
    server.close();
    for (const figure of bench.figures) {
      const ratio = large[figure.key] / small[figure.key];
      console.log(
        `# ${figure.name}: ${large[figure.key].toFixed(3)} ms at ${bench.large}, ${small[figure.key].toFixed(3)} ms at ${bench.small}`,
      );
      console.log(`RATIO ${figure.name} ${ratio.toFixed(2)} target ${figure.op} ${figure.target}`);
    }
  }
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
