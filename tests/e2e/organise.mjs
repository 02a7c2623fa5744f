// Browser checks of the smart screens that organise a Glimbra folder: duplicates found by content and their extras
// sent to the Trash, and rules saved for existing captures that move and tag the files on disk.
import { existsSync, mkdirSync, renameSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { crc32 } from "node:zlib";
import { WAIT_MS, announce, check, expectEqual, freshFolder } from "./harness.mjs";
import { pngBytes, storedMetadata, until } from "./library.mjs";

/** A PNG carrying the browser extension's capture details, whose host rules match. */
function pngFromHost(rgb, host) {
  const png = pngBytes(16, 12, rgb);
  const details = JSON.stringify({
    schema: "glimbra-capture-metadata",
    version: 1,
    hostname: host,
    pageUrl: `https://${host}/page`,
  });
  const body = Buffer.concat([
    Buffer.from("tEXt", "ascii"),
    Buffer.from("glimbra.metadata\0", "latin1"),
    Buffer.from(details, "utf8"),
  ]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(body.length - 4);
  const sum = Buffer.alloc(4);
  sum.writeUInt32BE(crc32(body));
  // After the signature and the header chunk.
  const split = 8 + 25;
  return Buffer.concat([png.subarray(0, split), length, body, sum, png.subarray(split)]);
}

async function openSmartSection(page, name) {
  await page.getByRole("button", { name: "Smart", exact: true }).click();
  await page.getByRole("tab", { name, exact: true }).click();
  await page.getByRole("tabpanel", { name }).waitFor({ timeout: WAIT_MS });
}

async function openFolder(page, folder) {
  await page.evaluate((path) => window.__glimbraBridge.invoke("choose_glimbra_folder", { path }), folder);
  await page.reload();
  await page.locator(".capture-card").first().waitFor({ timeout: WAIT_MS });
}

export async function duplicatesChecks(page, folders) {
  const folder = freshFolder("duplicates");
  for (let i = 0; i < 45; i++) {
    const bytes = pngBytes(8, 8, [i * 5, 90, 250 - i * 5]);
    writeFileSync(join(folder, `set ${i} a.png`), bytes);
    writeFileSync(join(folder, `set ${i} b.png`), bytes);
  }

  await check("45 sets of identical copies show 40 at first, then all 45 once scrolled to", async () => {
    await openFolder(page, folder);
    await openSmartSection(page, "Duplicates");
    const sets = page.locator(".duplicate-group");
    await until("40 sets are shown", async () => (await sets.count()) === 40);
    expectEqual(await page.locator(".duplicate-group", { hasText: "2 identical copies" }).count(), 40, "sets of two");
    await sets.last().scrollIntoViewIfNeeded();
    await until("all 45 sets are shown", async () => (await sets.count()) === 45);
  });

  await check("a page loaded after the check shows its sets, after a reload and in a new window", async () => {
    const showsTheSets = async (view) => {
      await openSmartSection(view, "Duplicates");
      await until("the sets are shown", async () => (await view.locator(".duplicate-group").count()) === 40);
    };
    const other = await page.context().newPage();
    try {
      await other.goto(page.url());
      await showsTheSets(other);
    } finally {
      await other.close();
    }
    await page.reload();
    await showsTheSets(page);
    const sets = page.locator(".duplicate-group");
    await sets.last().scrollIntoViewIfNeeded();
    await until("all 45 sets are shown again", async () => (await sets.count()) === 45);
  });

  await check("keeping one copy and moving the extra puts only the extra in the Trash", async () => {
    const set = page.locator(".duplicate-group").first();
    const names = await set.locator(".duplicate-name").allTextContents();
    expectEqual(names.length, 2, "copies in the set");
    const [keeper, extra] = names;
    const move = set.getByRole("button", { name: "Move Extra to Trash" });
    expectEqual(await move.isDisabled(), true, "move before a keeper is chosen");
    await set.getByRole("button", { name: `Keep ${keeper}` }).click();
    await set
      .getByRole("status")
      .filter({ hasText: `Keeping “${keeper}”.` })
      .waitFor({ timeout: WAIT_MS });
    await move.click();
    const dialog = page.getByRole("dialog", { name: `Move “${extra}” to the Trash?` });
    await dialog.waitFor({ timeout: WAIT_MS });
    await dialog.getByRole("button", { name: "Move to Trash" }).click();
    const trash = join(folders.data, "Trash", "files");
    await until("the extra is in the Trash", () => existsSync(join(trash, extra)) && !existsSync(join(folder, extra)));
    expectEqual(existsSync(join(folder, keeper)), true, "the keeper stays");
    expectEqual(existsSync(join(trash, keeper)), false, "the keeper in the Trash");
    await until("its set leaves the list", async () => (await page.locator(".duplicate-group").count()) === 44);
  });
}

const MISSING = "The folder can’t be found. It may have been moved, renamed or deleted.";

// The back end's answer while a scan runs; the first check of a save gets it, so the page's wait is seen.
const WAITING = JSON.stringify({ ok: true, value: { status: "waiting" } });

async function saveRule(page, { name, domain, action, value }) {
  let readinessCalls = 0;
  await page.route("**/ipc/rules_readiness", (route) => {
    readinessCalls += 1;
    if (readinessCalls === 1) return route.fulfill({ status: 200, contentType: "application/json", body: WAITING });
    return route.continue();
  });
  try {
    await page.locator(".section-action").getByRole("button", { name: "Write a new rule" }).click();
    const editor = page.getByRole("dialog", { name: "New rule" });
    await editor.waitFor({ timeout: WAIT_MS });
    await editor.getByRole("textbox", { name: "Name" }).fill(name);
    await editor.getByRole("textbox", { name: "Domain" }).fill(domain);
    await editor.getByRole("combobox", { name: "Then" }).selectOption(action);
    if (action === "addTag") await editor.getByRole("textbox", { name: "Tag" }).fill(value);
    else await editor.getByRole("combobox", { name: "Project" }).selectOption(value);
    await editor.getByRole("button", { name: "Create Rule" }).click();
    const question = page.getByRole("dialog", { name: "Apply this rule?" });
    await question.waitFor({ timeout: WAIT_MS });
    expectEqual(readinessCalls >= 2, true, "asked again after waiting");
    expectEqual(
      await question.locator(".dialog-message").textContent(),
      "This rule matches 2 existing captures.",
      "the question",
    );
    await question.getByRole("radio", { name: /^Existing and future captures/ }).click();
    await question.getByRole("button", { name: "Save Rule" }).click();
    await question.waitFor({ state: "detached", timeout: WAIT_MS });
  } finally {
    await page.unroute("**/ipc/rules_readiness");
  }
}

export async function rulesChecks(page, folders, program) {
  const folder = freshFolder("rules");
  mkdirSync(join(folder, "Design"));
  writeFileSync(join(folder, "home page.png"), pngFromHost([30, 120, 200], "example.org"));
  writeFileSync(join(folder, "pricing.png"), pngFromHost([200, 120, 30], "example.org"));
  writeFileSync(join(folder, "elsewhere.png"), pngFromHost([30, 200, 120], "other.net"));

  await check("a rule saved for existing captures waits, asks its scope and tags the matching captures", async () => {
    await openFolder(page, folder);
    await openSmartSection(page, "Rules");
    await saveRule(page, { name: "Tag example.org", domain: "example.org", action: "addTag", value: "ui" });
    await until("both example.org captures are tagged in the store", () => {
      const tagged = storedMetadata(folders.data).filter((record) => record.tags?.includes("ui"));
      return tagged.length === 2;
    });
    await page
      .locator(".rule-row", { hasText: "Tag example.org" })
      .getByText("Enabled · Existing + future · applied to 2 captures")
      .waitFor({ timeout: WAIT_MS });
  });

  await check("a rule that moves to Design moves the matching files, which keep their tags", async () => {
    await saveRule(page, {
      name: "Design from example.org",
      domain: "example.org",
      action: "moveToProject",
      value: "Design",
    });
    await until("the example.org captures are in Design", () =>
      ["home page.png", "pricing.png"].every(
        (name) => existsSync(join(folder, "Design", name)) && !existsSync(join(folder, name)),
      ),
    );
    expectEqual(existsSync(join(folder, "elsewhere.png")), true, "the other capture stays");
    await until(
      "the moved captures keep their tag",
      () => storedMetadata(folders.data).filter((record) => record.tags?.includes("ui")).length === 2,
    );
  });

  await check("a project folder renamed on disk shows under its new name in its rule", async () => {
    const row = page.locator(".rule-row", { hasText: "Design from example.org" });
    await row.getByText("Move to Project “Design”").waitFor({ timeout: WAIT_MS });
    renameSync(join(folder, "Design"), join(folder, "Design Work"));
    await row.getByText("Move to Project “Design Work”").waitFor({ timeout: WAIT_MS });
  });

  await check("an error dialog with many rule failures opens at its title", async () => {
    const failures = Array.from(
      { length: 26 },
      (_, i) => `“capture ${i + 1}.png” could not be moved to “Design”: ${MISSING}`,
    );
    await announce(program, "rules-failed", { title: "Something went wrong", message: failures.join("; ") });
    const dialog = page.getByRole("alertdialog", { name: "Something went wrong" });
    await dialog.waitFor({ timeout: WAIT_MS });
    const look = await dialog.evaluate((box) => {
      const inView = (element) => {
        const rect = element.getBoundingClientRect();
        return rect.top >= 0 && rect.bottom <= window.innerHeight;
      };
      return {
        scrolled: box.scrollTop,
        title: inView(box.querySelector(".dialog-title")),
        ok: inView(box.querySelector("button")),
        focused: document.activeElement?.textContent,
      };
    });
    expectEqual(look, { scrolled: 0, title: true, ok: true, focused: "OK" }, "the dialog as it opens");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached", timeout: WAIT_MS });
  });
}
