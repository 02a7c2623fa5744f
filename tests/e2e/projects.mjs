// Browser checks of the project and collection screens on a Glimbra folder of real captures: folders created,
// renamed and deleted on disk through the editors and the delete question, and collections made from a selection.
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { WAIT_MS, check, expectEqual, freshFolder } from "./harness.mjs";
import { pngBytes, until } from "./library.mjs";

function invoke(page, cmd, args = {}) {
  return page.evaluate(([name, values]) => window.__glimbraBridge.invoke(name, values), [cmd, args]);
}

async function captureByName(page, filename) {
  const snapshot = await invoke(page, "library_snapshot");
  return snapshot?.result?.captures?.find((capture) => capture.filename === filename) ?? null;
}

async function openSidebarRow(page, title) {
  await page
    .locator(".sidebar-row", { has: page.locator(".sidebar-row-title", { hasText: new RegExp(`^${title}$`) }) })
    .click();
}

async function moveToProject(page, filename, project) {
  await page.locator(`.capture-card[title="${filename}"]`).click({ button: "right" });
  await page.getByRole("menuitem", { name: "Move to Project" }).click();
  await page.getByRole("menu", { name: "Move to Project" }).getByRole("menuitem", { name: project }).click();
}

function projectCard(page, name) {
  return page.getByRole("list", { name: "Projects" }).locator(`[data-container-id]`, { hasText: name });
}

async function deleteProjectFromCard(page, name, option) {
  await openSidebarRow(page, "All Projects");
  await projectCard(page, name).click({ button: "right" });
  await page
    .getByRole("menu", { name: `Actions for ${name}` })
    .getByRole("menuitem", { name: "Delete Project…" })
    .click();
  const dialog = page.getByRole("dialog", { name: "Delete project?" });
  await dialog.waitFor({ timeout: WAIT_MS });
  const remove = dialog.getByRole("button", { name: "Delete Project" });
  expectEqual(await remove.isDisabled(), true, "Delete Project before a choice");
  await dialog.getByRole("radio", { name: new RegExp(option) }).click();
  await remove.click();
  await dialog.waitFor({ state: "detached", timeout: WAIT_MS });
}

// The project and collection screens on a Glimbra folder of real captures, through the program's own commands.
export async function projectChecks(page, folders) {
  const folder = freshFolder("projects");
  mkdirSync(join(folder, "Seed"));
  const colours = {
    "one.png": [220, 60, 60],
    "two.png": [60, 220, 60],
    "three.png": [60, 60, 220],
    "four.png": [120, 120, 40],
  };
  for (const [name, rgb] of Object.entries(colours)) writeFileSync(join(folder, name), pngBytes(80, 50, rgb));

  await check("the projects library opens with its captures", async () => {
    await invoke(page, "choose_glimbra_folder", { path: folder });
    await page.reload();
    await until("four captures are listed", async () => (await page.locator(".capture-card").count()) === 4);
  });

  await check("the project editor creates the folder on disk and opens the new project", async () => {
    await page.keyboard.press("Control+Shift+KeyN");
    const dialog = page.getByRole("dialog", { name: "New Project" });
    await dialog.waitFor({ timeout: WAIT_MS });
    await dialog.getByRole("textbox", { name: "Name" }).fill("Design");
    await dialog.getByRole("radio", { name: "Rocket" }).click();
    await dialog.getByRole("radio", { name: "Purple" }).click();
    await dialog.getByRole("button", { name: "Create" }).click();
    await dialog.waitFor({ state: "detached", timeout: WAIT_MS });
    await until("the folder Design exists", () => existsSync(join(folder, "Design")));
    await page.getByRole("heading", { name: "Design", level: 1 }).waitFor({ timeout: WAIT_MS });
  });

  await check("renaming a project renames its folder, and its captures keep their tags", async () => {
    await openSidebarRow(page, "All Captures");
    await moveToProject(page, "one.png", "Design");
    await until("one.png is in Design", () => existsSync(join(folder, "Design", "one.png")));
    const moved = await until("the library lists one.png in Design", async () => {
      const capture = await captureByName(page, "one.png");
      return capture?.projectName === "Design" ? capture : null;
    });
    await invoke(page, "metadata_set", {
      id: moved.id,
      metadata: { isFavorite: false, tags: ["ui"], notes: "", sourceURL: "", viewport: "" },
      via: null,
    });

    await openSidebarRow(page, "All Projects");
    const card = projectCard(page, "Design");
    await card.focus();
    await page.keyboard.press("F2");
    const dialog = page.getByRole("dialog", { name: "Edit Project" });
    await dialog.waitFor({ timeout: WAIT_MS });
    await dialog.getByRole("textbox", { name: "Name" }).fill("Design Work");
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.waitFor({ state: "detached", timeout: WAIT_MS });
    await until(
      "the folder is renamed",
      () => existsSync(join(folder, "Design Work", "one.png")) && !existsSync(join(folder, "Design")),
    );
    await projectCard(page, "Design Work").waitFor({ timeout: WAIT_MS });
    await until("one.png keeps its tag in the renamed project", async () => {
      const capture = await captureByName(page, "one.png");
      if (capture?.projectName !== "Design Work") return false;
      const records = await invoke(page, "metadata_all");
      return JSON.stringify(records?.[capture.id]?.tags) === JSON.stringify(["ui"]);
    });
  });

  await check("deleting a project and keeping its captures puts them back at the top level", async () => {
    await deleteProjectFromCard(page, "Design Work", "Keep captures");
    await until(
      "one.png is back at the top level",
      () => existsSync(join(folder, "one.png")) && !existsSync(join(folder, "Design Work")),
    );
    await until(
      "the project is gone from the screen",
      async () => (await projectCard(page, "Design Work").count()) === 0,
    );
  });

  await check("deleting a project with its captures puts them in the Trash", async () => {
    await openSidebarRow(page, "All Captures");
    await moveToProject(page, "two.png", "Seed");
    await moveToProject(page, "three.png", "Seed");
    await until("both are in Seed", () =>
      ["two.png", "three.png"].every((name) => existsSync(join(folder, "Seed", name))),
    );
    await until("the library lists both in Seed", async () =>
      (await Promise.all(["two.png", "three.png"].map((name) => captureByName(page, name)))).every(
        (capture) => capture?.projectName === "Seed",
      ),
    );
    await deleteProjectFromCard(page, "Seed", "Delete captures too");
    const trash = join(folders.data, "Trash", "files");
    await until("both captures are in the Trash", () =>
      ["two.png", "three.png"].every(
        (name) => existsSync(join(trash, name)) && !existsSync(join(folder, "Seed", name)),
      ),
    );
    await until("the folder is gone", () => !existsSync(join(folder, "Seed")));
  });

  await check("a collection made from two selected captures holds them, and is renamed and deleted", async () => {
    await openSidebarRow(page, "All Captures");
    await page.locator(`.capture-card[title="one.png"]`).click();
    await page.locator(`.capture-card[title="four.png"]`).click({ modifiers: ["Control"] });
    await page.keyboard.press("Control+Alt+KeyN");
    const dialog = page.getByRole("dialog", { name: "New Collection" });
    await dialog.waitFor({ timeout: WAIT_MS });
    await dialog
      .getByText("The 2 selected captures will be added to it. Files stay where they are.")
      .waitFor({ timeout: WAIT_MS });
    await dialog.getByRole("textbox", { name: "Name" }).fill("Refs");
    await dialog.getByRole("button", { name: "Create Collection" }).click();
    await dialog.waitFor({ state: "detached", timeout: WAIT_MS });
    const ids = await Promise.all(["one.png", "four.png"].map(async (name) => (await captureByName(page, name)).id));
    await until("the collection holds both captures", async () => {
      const list = await invoke(page, "collections_all");
      return (
        list.length === 1 &&
        list[0].name === "Refs" &&
        JSON.stringify(list[0].members.map((member) => member.captureId).sort()) === JSON.stringify(ids.sort())
      );
    });
    await page.getByRole("heading", { name: "All Captures", level: 1 }).waitFor({ timeout: WAIT_MS });

    await openSidebarRow(page, "Collections");
    const cards = page.getByRole("list", { name: "Collections" });
    await cards.locator("[data-container-id]", { hasText: "Refs" }).focus();
    await page.keyboard.press("F2");
    const editor = page.getByRole("dialog", { name: "Edit Collection" });
    await editor.waitFor({ timeout: WAIT_MS });
    await editor.getByRole("textbox", { name: "Name" }).fill("References");
    await editor.getByRole("button", { name: "Save" }).click();
    await editor.waitFor({ state: "detached", timeout: WAIT_MS });
    await until(
      "the collection is renamed",
      async () => (await invoke(page, "collections_all"))[0]?.name === "References",
    );

    await cards.locator("[data-container-id]", { hasText: "References" }).click({ button: "right" });
    await page.getByRole("menuitem", { name: "Delete Collection…" }).click();
    const question = page.getByRole("dialog", { name: "Delete “References”?" });
    await question.getByRole("button", { name: "Delete Collection" }).click();
    await question.waitFor({ state: "detached", timeout: WAIT_MS });
    await until("the collection is gone", async () => (await invoke(page, "collections_all")).length === 0);
    expectEqual(
      ["one.png", "four.png"].every((name) => existsSync(join(folder, name))),
      true,
      "the files after the deletion",
    );
  });

  await check("a collection created from the Collections screen opens and stays open", async () => {
    // The first from the screen's introduction, the second from the overview that then lists the first.
    for (const [button, name] of [
      ["Create your first Collection", "Trips"],
      ["New Collection (Ctrl+Alt+N)", "Receipts"],
    ]) {
      await openSidebarRow(page, "Collections");
      await page.getByRole("button", { name: button }).click();
      const dialog = page.getByRole("dialog", { name: "New Collection" });
      await dialog.getByRole("textbox", { name: "Name" }).fill(name);
      await dialog.getByRole("button", { name: "Create Collection" }).click();
      await dialog.waitFor({ state: "detached", timeout: WAIT_MS });
      // The title is the collection's name only once the page knows the collection, so the view cannot be
      // repaired away from it afterwards.
      await page.getByRole("heading", { name, level: 1 }).waitFor({ timeout: WAIT_MS });
      await until(`${name} is stored`, async () =>
        (await invoke(page, "collections_all")).some((collection) => collection.name === name),
      );
      expectEqual(await page.locator("h1.section-title").textContent(), name, `the view after ${name} loaded`);
    }
  });

  await check("dragging captures over a project row shows the badge and no row tooltip", async () => {
    mkdirSync(join(folder, "Client Work"));
    const row = page.locator("[data-sidebar-row]", { hasText: "Client Work" });
    await row.waitFor({ timeout: WAIT_MS });
    // Run in the page: whatever is under the pointer and would give its tooltip, with the badge's words.
    const underPointer = ([x, y]) => {
      const titled = document.elementFromPoint(x, y)?.closest("[title]");
      return {
        tooltip: titled?.getAttribute("title") ?? null,
        badge: document.querySelector(".drag-badge")?.textContent ?? null,
      };
    };
    const dragOntoRow = async (card, label) => {
      await row.scrollIntoViewIfNeeded();
      // A click first, so the drag takes this capture alone.
      await card.click();
      const from = await card.boundingBox();
      const to = await row.boundingBox();
      const at = [to.x + to.width / 2, to.y + to.height / 2];
      await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
      await page.mouse.down();
      await page.mouse.move(at[0], at[1], { steps: 12 });
      await until(
        `the badge reads “${label}”`,
        async () => (await page.evaluate(underPointer, at)).badge === `1${label}`,
      );
      // The web view shows a title's tooltip once the pointer rests on it: over the row there must be none to show.
      expectEqual(await page.evaluate(underPointer, at), { tooltip: null, badge: `1${label}` }, "over the row");
      await page.mouse.up();
    };

    await openSidebarRow(page, "All Captures");
    await dragOntoRow(page.locator(`.capture-card[title="one.png"]`), "Move 1 capture to “Client Work”");
    await until("one.png moved into Client Work", () => existsSync(join(folder, "Client Work", "one.png")));
    expectEqual(
      await row.getAttribute("title"),
      "Drop captures here to move them into “Client Work”",
      "the row's tooltip after the drag",
    );

    await openSidebarRow(page, "Client Work");
    await dragOntoRow(page.locator(`.capture-card[title="one.png"]`), "Already in “Client Work”");
    expectEqual(existsSync(join(folder, "Client Work", "one.png")), true, "one.png after a drop on its own project");
  });
}
