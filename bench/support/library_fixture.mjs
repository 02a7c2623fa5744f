// The Glimbra folders of the program's page benchmark, under build/bench/program/library-<count>/: a home with the
// folder of `count` small PNGs (one in ten an invoice, a fifth in the project "Work"), configuration, data and
// cache folders, and the settings of a user who has finished the set-up. GLIMBRA_BENCH_FIXTURES puts them elsewhere,
// so that another build of the program (an older one, for a figure before a change) keeps caches of its own.
import { existsSync, mkdirSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { pngBytes } from "../../tests/e2e/library.mjs";

const FIXTURES = resolve(process.env.GLIMBRA_BENCH_FIXTURES ?? join(import.meta.dirname, "../../build/bench/program"));
const PROGRAM = "com.glimapp.GlimbraPro";

export function fixtureFolders(count) {
  const root = join(FIXTURES, `library-${count}`);
  return {
    root,
    home: join(root, "home"),
    config: join(root, "config"),
    data: join(root, "data"),
    cache: join(root, "cache"),
    glimbra: join(root, "home", "Glimbra"),
  };
}

function captureName(index) {
  const number = String(index).padStart(6, "0");
  return index % 10 === 0 ? `invoice ${number}.png` : `capture ${number}.png`;
}

export function makeFixture(count) {
  const folders = fixtureFolders(count);
  const stamp = join(folders.root, "files");
  if (existsSync(stamp)) return folders;
  rmSync(folders.root, { recursive: true, force: true });
  for (const key of ["home", "config", "data", "cache", "glimbra"]) mkdirSync(folders[key], { recursive: true });
  mkdirSync(join(folders.glimbra, "Work"));
  const start = Date.UTC(2024, 0, 1) / 1000;
  for (let index = 0; index < count; index += 1) {
    const file = join(folders.glimbra, index % 5 === 4 ? "Work" : "", captureName(index));
    writeFileSync(file, pngBytes(32, 22, [index & 255, (index >> 8) & 255, (index >> 16) & 255]));
    utimesSync(file, start + index * 60, start + index * 60);
  }
  const settings = join(folders.config, PROGRAM);
  mkdirSync(settings, { recursive: true });
  writeFileSync(
    join(settings, "settings.json"),
    JSON.stringify({
      glimbraFolder: folders.glimbra,
      productOnboardingSeen: true,
      folderSetupCompleted: true,
      screenshotsDisconnected: true,
      statsNoticeSeen: true,
      aggregateAllowed: false,
    }),
  );
  writeFileSync(stamp, "");
  return folders;
}
