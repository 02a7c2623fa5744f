import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

export default defineConfig({
  root: import.meta.dirname,
  publicDir: false,
  plugins: [react()],
  logLevel: "warn",
  build: { outDir: resolve(import.meta.dirname, "../../build/bench/page"), emptyOutDir: true, modulePreload: false },
});
