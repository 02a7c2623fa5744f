import { readFileSync, readdirSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { describe, expect, it } from "vitest";

// The page's folders depend on each other one way, like the back end's: a folder that imports another may not be
// imported by it, directly or through others. Each file directly in src/app counts as a folder of its own (the
// bridge at the bottom, the page's root at the top). Type-only imports are left out, since they vanish from the
// bundle; test files and the test helpers may reach anywhere.
const APP = import.meta.dirname;

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

/** The folder of a file or of an import's target: its first folder under src/app, or its own name at the top. */
function folderOf(path: string, folders: ReadonlySet<string>): string {
  const parts = relative(APP, path).split(sep);
  if (parts.length > 1 || folders.has(parts[0])) return parts[0];
  return parts[0].replace(/\.tsx?$/, "");
}

const IMPORT = /^\s*(import|export)\s+(type\s+)?(?:[^"';]*?\s+from\s+)?["'](\.[^"']*)["']/gm;

/** The folders each folder imports values from, with one importing file as the witness of each edge. */
export function folderImports(files: { path: string; text: string }[]): Map<string, Map<string, string>> {
  const folders = new Set(
    files.map(({ path }) => relative(APP, path).split(sep)).flatMap((parts) => (parts.length > 1 ? [parts[0]] : [])),
  );
  const edges = new Map<string, Map<string, string>>();
  for (const { path, text } of files) {
    const from = folderOf(path, folders);
    if (from === "testing") continue;
    for (const match of text.matchAll(IMPORT)) {
      if (match[2]) continue;
      const to = folderOf(resolve(dirname(path), match[3]), folders);
      if (to === from) continue;
      if (!edges.has(from)) edges.set(from, new Map());
      const targets = edges.get(from)!;
      if (!targets.has(to)) targets.set(to, relative(APP, path));
    }
  }
  return edges;
}

/** Every circle of folders, as one path around it each, found from its alphabetically first folder. */
export function circles(edges: Map<string, Map<string, string>>): string[] {
  const found: string[] = [];
  const seen = new Set<string>();
  const folders = [...edges.keys()].sort();
  for (const start of folders) {
    // The shortest way back to `start` through folders that sort after it, so each circle is named once.
    const previous = new Map<string, string>();
    const queue = [start];
    let back: string | undefined;
    while (queue.length > 0 && back === undefined) {
      const folder = queue.shift()!;
      for (const [next, file] of edges.get(folder) ?? []) {
        if (next === start) {
          back = folder;
          previous.set(`${start}<`, file);
          break;
        }
        if (next < start || previous.has(next)) continue;
        previous.set(next, folder);
        queue.push(next);
      }
    }
    if (back === undefined) continue;
    const path = [start];
    for (let folder = back; folder !== start; folder = previous.get(folder)!) path.splice(1, 0, folder);
    const key = [...path].sort().join(",");
    if (seen.has(key)) continue;
    seen.add(key);
    const steps = path.map((folder, i) => {
      const next = path[(i + 1) % path.length];
      return `${folder} -> ${next} (${edges.get(folder)!.get(next)})`;
    });
    found.push(steps.join(", "));
  }
  return found;
}

describe("the page's folders", () => {
  it("import each other one way, in no circle", () => {
    const files = sourceFiles(APP).map((path) => ({ path, text: readFileSync(path, "utf8") }));
    expect(circles(folderImports(files))).toEqual([]);
  });

  it("finds a circle of three folders, and the file behind each step", () => {
    const file = (path: string, imports: string[]) => ({
      path: join(APP, path),
      text: imports.map((target) => `import { x } from "${target}";`).join("\n"),
    });
    const edges = folderImports([
      file("a/one.ts", ["../b/two"]),
      file("b/two.ts", ["../c"]),
      file("c/index.ts", ["../a/one", "../bridge"]),
      file("d/four.ts", ["../a/one"]),
      file("bridge.ts", []),
    ]);
    expect(circles(edges)).toEqual(["a -> b (a/one.ts), b -> c (b/two.ts), c -> a (c/index.ts)"]);
  });

  it("leaves type-only imports out", () => {
    const edges = folderImports([
      { path: join(APP, "a/one.ts"), text: 'import type { T } from "../b/two";' },
      { path: join(APP, "b/two.ts"), text: 'import { one } from "../a/one";' },
    ]);
    expect(circles(edges)).toEqual([]);
  });
});
