// ESLint for the page, its browser tests and the scripts: JavaScript's and typescript-eslint's recommended rules,
// and React's hook rules, among them those that refuse a ref read or written during render.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

export default tseslint.config(
  { ignores: ["build/", "dist/", "node_modules/", "test-results/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ["src/app/**/*.{ts,tsx}"],
    extends: [reactHooks.configs.flat["recommended-latest"]],
    languageOptions: { globals: globals.browser },
  },
  {
    // A name starting with "_" says the value is left unused on purpose (a type-only parameter); a rest sibling
    // is how a key is left out of a copy.
    rules: {
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", ignoreRestSiblings: true }],
    },
  },
  {
    // Test probes hand a hook's value to the test by assigning it while rendering: the render is the test's own,
    // run inside act(), and nothing else reads the value.
    files: ["src/app/**/*.test.{ts,tsx}", "src/app/testing/**"],
    rules: { "react-hooks/globals": "off", "react-hooks/immutability": "off" },
  },
  {
    files: ["tests/e2e/**/*.mjs", "scripts/**/*.mjs", "bench/**/*.mjs", "vite.config.ts", "eslint.config.js"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);
