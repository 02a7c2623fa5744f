import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { defineConfig } from "vitest/config";
import type { Plugin } from "vite";
import react from "@vitejs/plugin-react";

// theme-boot.js must stay a classic script at the site root: it runs before the module bundle.
function themeBoot(): Plugin {
  const source = resolve(import.meta.dirname, "public/theme-boot.js");
  return {
    name: "glimbra-theme-boot",
    generateBundle() {
      this.emitFile({ type: "asset", fileName: "theme-boot.js", source: readFileSync(source) });
    },
  };
}

export default defineConfig({
  root: resolve(import.meta.dirname, "public"),
  publicDir: false,
  plugins: [react(), themeBoot()],
  build: {
    outDir: resolve(import.meta.dirname, "dist"),
    emptyOutDir: true,
    modulePreload: false,
  },
  test: {
    root: import.meta.dirname,
    environment: "jsdom",
    include: ["src/app/**/*.test.{ts,tsx}"],
    setupFiles: ["src/app/testing/setup.ts"],
    // Conditions are awaited with deadlines of their own; on a loaded machine a test may take longer than 5 s.
    testTimeout: 60_000,
  },
});
