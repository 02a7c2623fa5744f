// Browser checks of the library screens on a Glimbra folder of real captures: the inspector, the capture menu and
// the capture dialogs, through the program's own commands and the files on disk.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import { WAIT_MS, check, expectEqual, freshFolder } from "./harness.mjs";

// A small valid PNG of one colour, so the library sees a real capture.
export function pngBytes(width, height, rgb) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3).map((_, i) => rgb[i % 3])]);
  const pixels = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(pixels)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

export async function until(what, condition, limitMs = WAIT_MS) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting until ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export function storedMetadata(dataFolder) {
  const file = join(dataFolder, "com.glimapp.GlimbraPro", "library-metadata.json");
  if (!existsSync(file)) return [];
  try {
    return Object.values(JSON.parse(readFileSync(file, "utf8")).captures ?? {});
  } catch {
    return [];
  }
}

async function openCaptureMenu(page, filename) {
  await page.locator(`.capture-card[title="${filename}"]`).click({ button: "right" });
  await page.getByRole("menu").first().waitFor({ timeout: WAIT_MS });
}

// The library screens on a Glimbra folder of real captures, through the program's own commands.
export async function libraryChecks(page, folders) {
  const folder = freshFolder("glimbra");
  mkdirSync(join(folder, "Work"));
  const colours = {
    "alpha.png": [200, 40, 40],
    "beta.png": [40, 200, 40],
    "gamma.png": [40, 40, 200],
    "delta.png": [90, 90, 90],
  };
  for (const [name, rgb] of Object.entries(colours)) writeFileSync(join(folder, name), pngBytes(64, 48, rgb));

  // What the page tells usage statistics, with the back end's answer to each.
  const statistics = [];
  page.on("response", async (response) => {
    const command = /\/ipc\/(analytics_\w+)$/.exec(new URL(response.url()).pathname)?.[1];
    if (!command) return;
    const args = JSON.parse(response.request().postData() ?? "{}");
    statistics.push({ command, args, reply: await response.json().catch(() => null) });
  });

  await check("the library opens on the chosen Glimbra folder and lists its captures", async () => {
    await page.evaluate((path) => window.__glimbraBridge.invoke("choose_glimbra_folder", { path }), folder);
    await page.reload();
    await until("four captures are listed", async () => (await page.locator(".capture-card").count()) === 4);
  });

  await check("the inspector's tag and note edits reach library-metadata.json", async () => {
    await page.locator(`.capture-card[title="alpha.png"]`).click();
    const inspector = page.getByRole("complementary", { name: "Inspector" });
    await inspector.getByRole("heading", { name: "alpha" }).waitFor({ timeout: WAIT_MS });
    const tag = inspector.getByRole("textbox", { name: "Add tag" });
    await tag.fill("receipts");
    await tag.press("Enter");
    await inspector.getByRole("textbox", { name: "Notes" }).pressSequentially("paid in March", { delay: 5 });
    await until("the store holds the tag and the whole note", () =>
      storedMetadata(folders.data).some(
        (record) => record.tags?.includes("receipts") && record.notes === "paid in March",
      ),
    );
  });

  await check("the back end takes the window context and the inspector's statistics events", async () => {
    // Leaving the notes settles them; a kind chosen is reported at once.
    await page.locator(`.capture-card[title="beta.png"]`).click();
    const inspector = page.getByRole("complementary", { name: "Inspector" });
    await inspector.getByRole("heading", { name: "beta" }).waitFor({ timeout: WAIT_MS });
    await inspector.getByRole("combobox", { name: "Type" }).selectOption({ index: 2 });
    const reported = (command) => statistics.filter((entry) => entry.command === command);
    const events = () =>
      reported("analytics_track")
        .map(({ args }) => args.event)
        .filter((event) => event.name !== "screen_viewed");
    await until("the kind is reported", () => events().some((event) => event.props.field === "kind"));
    expectEqual(
      reported("analytics_context")[0]?.args.context,
      { locale: "en", language: "system", viewMode: "grid", sort: "newest", inspector: true },
      "the first window context",
    );
    expectEqual(
      events(),
      [
        { name: "tag_changed", props: { action: "added", via: "inspector" } },
        { name: "note_changed", props: { action: "added" } },
        { name: "metadata_changed", props: { field: "kind" } },
      ],
      "the inspector's events",
    );
    // A reply the reload at the start cut off is not known; every reply read must be a success.
    const refused = statistics.filter(({ reply }) => reply !== null && reply.ok !== true);
    expectEqual(refused, [], "statistics calls the back end refused");
    const inspectorReplies = reported("analytics_track")
      .filter(({ args }) => args.event.name !== "screen_viewed")
      .map(({ reply }) => reply?.ok);
    expectEqual(inspectorReplies, [true, true, true], "the back end's answers to the inspector's events");
  });

  await check("a rename to a name already taken keeps its error inside the dialog", async () => {
    await openCaptureMenu(page, "alpha.png");
    await page.getByRole("menuitem", { name: "Rename…" }).click();
    const dialog = page.getByRole("dialog", { name: "Rename Capture" });
    await dialog.waitFor({ timeout: WAIT_MS });
    await dialog.getByRole("textbox", { name: "Name" }).fill("beta");
    await dialog.getByRole("button", { name: "Rename" }).click();
    const alert = dialog.getByRole("alert");
    await alert.waitFor({ timeout: WAIT_MS });
    expectEqual(await alert.textContent(), "An item named “beta.png” already exists in that location.", "error text");
    expectEqual(await page.getByRole("alertdialog").count(), 0, "separate error dialogs");
    expectEqual(existsSync(join(folder, "alpha.png")) && existsSync(join(folder, "beta.png")), true, "both files kept");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached", timeout: WAIT_MS });
  });

  await check("a rename from the inspector renames the file on disk and keeps its tags", async () => {
    await page.locator(`.capture-card[title="alpha.png"]`).click();
    const inspector = page.getByRole("complementary", { name: "Inspector" });
    await inspector.getByRole("button", { name: "Rename…" }).click();
    const dialog = page.getByRole("dialog", { name: "Rename Capture" });
    const field = dialog.getByRole("textbox", { name: "Name" });
    expectEqual(await field.inputValue(), "alpha", "the name offered");
    await field.fill("alpha paid");
    await field.press("Enter");
    await dialog.waitFor({ state: "detached", timeout: WAIT_MS });
    await until(
      "alpha.png is renamed",
      () => existsSync(join(folder, "alpha paid.png")) && !existsSync(join(folder, "alpha.png")),
    );
    await inspector.getByRole("heading", { name: "alpha paid" }).waitFor({ timeout: WAIT_MS });
    const tags = inspector.getByRole("list", { name: "Tags" });
    expectEqual(await tags.getByRole("listitem").allTextContents(), ["receipts"], "tags after the rename");
  });

  await check("the menu's move to a project moves the file on disk", async () => {
    await openCaptureMenu(page, "beta.png");
    await page.getByRole("menuitem", { name: "Move to Project" }).click();
    await page.getByRole("menu", { name: "Move to Project" }).getByRole("menuitem", { name: "Work" }).click();
    await until(
      "beta.png is in Work",
      () => existsSync(join(folder, "Work", "beta.png")) && !existsSync(join(folder, "beta.png")),
    );
  });

  await check("the captures show no tooltips while a capture's menu is open", async () => {
    const titled = () => page.evaluate(() => document.querySelectorAll("[role='listbox'] [title]").length);
    await openCaptureMenu(page, "gamma.png");
    expectEqual(await titled(), 0, "tooltips with the menu open");
    await page.keyboard.press("Escape");
    await page.getByRole("menu").waitFor({ state: "detached", timeout: WAIT_MS });
    await until("the tooltips are back", async () => (await titled()) > 0);
  });

  await check("a popup menu opened near the window's corner stays 8 px inside it, its submenu too", async () => {
    const viewport = page.viewportSize();
    try {
      // The window at its smallest; the menu opens at the bottom right corner of a card.
      const size = { width: 1000, height: 640 };
      await page.setViewportSize(size);
      const card = page.locator('.capture-card[title="gamma.png"]');
      const box = await card.boundingBox();
      await card.click({ button: "right", position: { x: box.width - 4, y: box.height - 4 } });
      const menu = page.getByRole("menu").first();
      await menu.waitFor({ timeout: WAIT_MS });
      const inside = (placed) =>
        placed.x >= 8 - 1 &&
        placed.y >= 8 - 1 &&
        placed.x + placed.width <= size.width - 8 + 1 &&
        placed.y + placed.height <= size.height - 8 + 1;
      // The menu is measured once drawn and then placed, so the first frame may still show it at the pointer.
      let placed = null;
      await until("the menu is placed inside the window", async () =>
        inside((placed = await menu.boundingBox())),
      ).catch(() => {
        throw new Error(`menu outside the window: ${JSON.stringify(placed)}`);
      });
      await page.getByRole("menuitem", { name: "Move to Project" }).click();
      const submenu = page.getByRole("menu", { name: "Move to Project" });
      await submenu.waitFor({ timeout: WAIT_MS });
      let sub = null;
      await until("the submenu is placed inside the window", async () =>
        inside((sub = await submenu.boundingBox())),
      ).catch(() => {
        throw new Error(`submenu outside the window: ${JSON.stringify(sub)}`);
      });
      await page.keyboard.press("Escape");
      await submenu.waitFor({ state: "detached", timeout: WAIT_MS });
      await page.keyboard.press("Escape");
      await menu.waitFor({ state: "detached", timeout: WAIT_MS });
    } finally {
      await page.setViewportSize(viewport);
    }
  });

  await check("recycling after the confirmation puts the files in the Trash", async () => {
    await page.locator(`.capture-card[title="gamma.png"]`).click();
    await page.locator(`.capture-card[title="delta.png"]`).click({ modifiers: ["Control"] });
    await openCaptureMenu(page, "delta.png");
    await page.getByRole("menuitem", { name: "Move 2 Captures to Trash…" }).click();
    const dialog = page.getByRole("dialog", { name: "Move 2 captures to the Trash?" });
    await dialog.waitFor({ timeout: WAIT_MS });
    await dialog.getByRole("button", { name: "Move to Trash" }).click();
    const trash = join(folders.data, "Trash", "files");
    await until("both files are in the Trash", () =>
      ["gamma.png", "delta.png"].every((name) => existsSync(join(trash, name)) && !existsSync(join(folder, name))),
    );
    await until(
      "their entries are gone",
      async () => (await page.locator(`.capture-card[title^="gamma"], .capture-card[title^="delta"]`).count()) === 0,
    );
    await until(
      "the recycle is announced",
      async () =>
        (await page
          .locator(".visually-hidden[aria-live=polite]:not(.capture-grid > *):not(.capture-list > *)")
          .textContent()) === "2 captures moved to the Trash",
    );
  });

  await check("the search finds a name written decomposed by its composed spelling", async () => {
    // The bytes on disk are the decomposed form ("e" and a combining acute accent); the query is typed composed.
    const decomposed = "Café menu.png".normalize("NFD");
    writeFileSync(join(folder, decomposed), pngBytes(64, 48, [10, 120, 160]));
    await page.locator(`.capture-card[title="${decomposed}"]`).waitFor({ timeout: WAIT_MS });
    const search = page.getByRole("searchbox");
    await search.fill("café".normalize("NFC"));
    await until("only the decomposed name is listed", async () => {
      const titles = await page.locator(".capture-card").evaluateAll((cards) => cards.map((card) => card.title));
      return titles.length === 1 && titles[0] === decomposed;
    });
    await search.fill("");
  });
}
