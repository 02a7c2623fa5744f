// Builds bench/page-bare, the reference grid and list of the page benchmarks, into build/bench/page-bare.
import { join, resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { build } from "vite";

const ROOT = resolve(import.meta.dirname, "../..");
export const BARE_OUT = join(ROOT, "build/bench/page-bare");

export async function buildBarePage() {
  await build({
    root: join(ROOT, "bench", "page-bare"),
    base: "./",
    logLevel: "warn",
    plugins: [react()],
    build: { outDir: BARE_OUT, emptyOutDir: true, modulePreload: false, target: "es2022" },
  });
}
