// Browser checks that every text fits its box in all nine languages, at the smallest window and at the default size:
// the welcome story, the folder set-up, the Settings page, the library, the Screenshots view (with its folder and, last,
// without it), a project and every smart tab with the inspector open, and every dialog; and that the headers leave a
// whole row of results. Each screen is opened once, in English, and then measured in each language and size in place;
// then its contrast in both themes, and Tab round its controls. Last, on a library with the counts of a few weeks' use,
// the capture views in the smallest window: drawn with the desktop's own faces, each leaves its first row of results
// whole in every language.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { measureContrast } from "./contrast.mjs";
import { WAIT_MS, announce, check, drawn } from "./harness.mjs";
import { tabRound } from "./keyboard.mjs";
import { pngBytes } from "./library.mjs";
import { glimbraFolder, settingsFile } from "./startup.mjs";

const LANGUAGES = ["en", "es", "zh-CN", "ko", "ja", "de", "fr", "pt-BR", "it"];
// The window's smallest size and its default size.
const SIZES = [
  { width: 1000, height: 640 },
  { width: 1400, height: 880 },
];

/**
 * Runs in the page: every text that is cut off or spills out of its box. A text may be cut only with an ellipsis
 * (one line, `text-overflow: ellipsis`) or a line clamp; inputs and menus are measured against their content box;
 * a word may not break inside itself, and Japanese and Chinese lines may not start with a character the language
 * keeps off a line's start.
 */
function findLayoutFaults() {
  const faults = [];
  const SLACK = 0.5;
  const SCROLLS_SIDEWAYS = ".capture-list";
  // A text without a space may break anywhere when it is a path or a file name, which have no other place to wrap; a
  // single word (a title such as "Screenshots") may not.
  const ONE_WORD = /^[\p{L}\p{M}\p{N}’'-]+$/u;
  const language = document.documentElement.lang;
  const spacedWords = !["ja", "zh-CN", "zh"].includes(language);
  const WORD = spacedWords ? /[\p{L}\p{N}\p{M}’']+/gu : /[A-Za-z0-9’']+/g;
  // Kept off a line's start in Japanese and Chinese: closing marks, small kana, iteration and prolonged-sound marks.
  const NO_LINE_START =
    /[、。，．,.:;?!）)」』】〕〉》｝}ーぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ々ゝゞヽヾ・：；！？…‥]/u;

  const describe = (element, text) => {
    const classes =
      typeof element.className === "string" && element.className
        ? `.${element.className.trim().split(/\s+/).join(".")}`
        : "";
    return `${element.tagName.toLowerCase()}${classes} “${text.trim().slice(0, 60)}”`;
  };
  const styles = new Map();
  const styleOf = (element) => {
    if (!styles.has(element)) styles.set(element, getComputedStyle(element));
    return styles.get(element);
  };
  const scrolls = (value) => value === "auto" || value === "scroll";
  const clips = (value) => value === "hidden" || value === "clip";

  // Hidden from sight on purpose: not rendered, invisible, or the visually-hidden pattern for screen readers.
  const hiddenTrees = new Map();
  const hiddenTree = (element) => {
    if (!element || element === document.documentElement) return false;
    if (!hiddenTrees.has(element)) {
      const style = styleOf(element);
      const hidden =
        style.display === "none" ||
        style.opacity === "0" ||
        (style.clip !== "auto" && style.clip !== "") ||
        style.clipPath !== "none" ||
        hiddenTree(element.parentElement);
      hiddenTrees.set(element, hidden);
    }
    return hiddenTrees.get(element);
  };
  const unseen = (element) =>
    styleOf(element).visibility === "hidden" || hiddenTree(element) || element.getClientRects().length === 0;

  const paddingBox = (element) => {
    const box = element.getBoundingClientRect();
    const left = box.left + element.clientLeft;
    const top = box.top + element.clientTop;
    return { left, top, right: left + element.clientWidth, bottom: top + element.clientHeight };
  };

  const contentWidth = (element, style) =>
    element.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);

  const canvas = document.createElement("canvas").getContext("2d");
  const measure = (text, style) => {
    canvas.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    canvas.letterSpacing = style.letterSpacing === "normal" ? "0px" : style.letterSpacing;
    return canvas.measureText(text);
  };
  const textWidth = (text, style) => measure(text, style).width;
  // A line box's glyphs may reach past it (descenders of a tight line height): the ink's extent from the baseline.
  const inkOf = (node) => {
    const metrics = measure(node.data, styleOf(node.parentElement));
    return {
      above: metrics.actualBoundingBoxAscent - metrics.fontBoundingBoxAscent,
      below: metrics.actualBoundingBoxDescent - metrics.fontBoundingBoxDescent,
    };
  };

  const lineTops = (rects) => {
    const tops = [];
    for (const rect of rects) {
      if (rect.width < 0.5) continue;
      if (!tops.some((top) => Math.abs(top - rect.top) < rect.height / 2)) tops.push(rect.top);
    }
    return tops;
  };

  // The text node's line boxes against each ancestor that clips it, up to the first that scrolls in that axis.
  const clipFault = (node, rects) => {
    const ink = inkOf(node);
    let checkX = true;
    let checkY = true;
    for (let element = node.parentElement; element && element !== document.body; element = element.parentElement) {
      const style = styleOf(element);
      const clipX = checkX && clips(style.overflowX);
      const clipY = checkY && clips(style.overflowY);
      if (clipX || clipY) {
        const box = paddingBox(element);
        for (const rect of rects) {
          if (rect.width < 0.5) continue;
          const cutX = clipX && (rect.left < box.left - SLACK || rect.right > box.right + SLACK);
          const top = rect.top - Math.max(0, ink.above);
          const bottom = rect.bottom + Math.max(0, ink.below);
          const cutY = clipY && (top < box.top - SLACK || bottom > box.bottom + SLACK);
          if (cutX && style.textOverflow !== "ellipsis") return "cut off without an ellipsis";
          if (cutY && style.webkitLineClamp === "none")
            return `cut off at the ${top < box.top - SLACK ? "top" : "bottom"}`;
        }
        // Past a box that ends the text in an ellipsis or a clamp, the boxes around it clip the same overflow.
        if (clipX && style.textOverflow === "ellipsis") checkX = false;
        if (clipY && style.webkitLineClamp !== "none") checkY = false;
      }
      if (scrolls(style.overflowX)) checkX = false;
      if (scrolls(style.overflowY)) checkY = false;
      if (!checkX && !checkY) break;
    }
    return null;
  };

  const brokenWord = (node) => {
    const text = node.data;
    const range = document.createRange();
    for (const match of text.matchAll(WORD)) {
      range.setStart(node, match.index);
      range.setEnd(node, match.index + match[0].length);
      if (lineTops(range.getClientRects()).length > 1) return `the word “${match[0]}” breaks across lines`;
    }
    if (spacedWords) return null;
    let previousTop = null;
    for (let index = 0; index < text.length; index++) {
      range.setStart(node, index);
      range.setEnd(node, index + 1);
      const rect = range.getBoundingClientRect();
      if (rect.width < 0.5) continue;
      if (previousTop !== null && rect.top > previousTop + rect.height / 2 && NO_LINE_START.test(text[index]))
        return `a line starts with “${text[index]}”`;
      previousTop = rect.top;
    }
    return null;
  };

  const reported = new Set();
  const report = (element, text, problem) => {
    const entry = `${describe(element, text)}: ${problem}`;
    if (!reported.has(entry)) faults.push(entry);
    reported.add(entry);
  };

  // An open dialog makes the page behind it inert, and that page is measured on its own.
  const dialogs = document.querySelectorAll("dialog[open]");
  const root = dialogs.length > 0 ? dialogs[dialogs.length - 1] : document.body;
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!element || !/\S/.test(node.data) || ["SCRIPT", "STYLE", "OPTION", "TEXTAREA"].includes(element.tagName))
      continue;
    if (unseen(element)) continue;
    range.selectNodeContents(node);
    const rects = [...range.getClientRects()];
    const clipped = clipFault(node, rects);
    if (clipped) report(element, node.data, clipped);
    const text = node.data.trim();
    if (lineTops(rects).length > 1 && (/\s/.test(text) || ONE_WORD.test(text))) {
      const broken = brokenWord(node);
      if (broken) report(element, node.data, broken);
    }
    const style = styleOf(element);
    if (style.display !== "inline" && style.overflowX === "visible" && element.scrollWidth > element.clientWidth + 1)
      report(element, node.data, `spills out of its box (${element.scrollWidth} px in ${element.clientWidth} px)`);
    if (style.display !== "inline" && style.overflowY === "visible" && element.scrollHeight > element.clientHeight + 1)
      report(element, node.data, `spills below its box (${element.scrollHeight} px in ${element.clientHeight} px)`);
  }

  // A box scrolls sideways only where the design asks for it (the list's table keeps its columns' least widths):
  // anywhere else wider content is a fault, however the box lets it be reached (a box's own scrolling hides it from
  // the walk above).
  for (const element of root.querySelectorAll("*")) {
    if (!scrolls(styleOf(element).overflowX) || unseen(element) || element.matches(SCROLLS_SIDEWAYS)) continue;
    if (element.scrollWidth > element.clientWidth + 1)
      report(element, element.textContent, `scrolls sideways (${element.scrollWidth} px in ${element.clientWidth} px)`);
  }

  // A control cut by a box that clips it, or standing out of its column or dialog: its text may fit while the button
  // itself is half hidden. A column's resizer straddles the column's edge on purpose and has nothing in it to cut.
  for (const control of root.querySelectorAll("button, input, select, textarea, [role=tab], [tabindex]")) {
    if (unseen(control) || control.getAttribute("role") === "separator" || control.closest("[inert]")) continue;
    const rect = control.getBoundingClientRect();
    let scrolled = false;
    for (let element = control.parentElement; element && element !== document.body; element = element.parentElement) {
      const style = styleOf(element);
      if (clips(style.overflowX)) {
        const box = paddingBox(element);
        if (rect.left < box.left - SLACK || rect.right > box.right + SLACK) {
          report(control, control.textContent || control.getAttribute("aria-label") || "", "cut off at the side");
          break;
        }
      }
      if (scrolls(style.overflowX)) {
        scrolled = true;
        break;
      }
    }
    const column = control.closest(".column, dialog[open]");
    if (scrolled || !column) continue;
    const box = column.getBoundingClientRect();
    const out = Math.max(box.left - rect.left, rect.right - box.right);
    if (out > SLACK)
      report(
        control,
        control.textContent || control.getAttribute("aria-label") || "",
        `sticks ${Math.ceil(out)} px out of its ${column.matches("dialog") ? "dialog" : "column"}`,
      );
  }

  // The headers above a list of captures leave it room for at least one whole row: a grid's first card, a list's
  // first row under its column names.
  for (const results of root.querySelectorAll(".capture-grid, .capture-list")) {
    if (unseen(results)) continue;
    const rows = [...results.querySelectorAll(".capture-card, .capture-row")];
    if (rows.length === 0) continue;
    const bottom = Math.min(...rows.map((row) => row.getBoundingClientRect().bottom));
    const box = paddingBox(results);
    if (bottom > box.bottom + SLACK)
      report(
        results,
        "",
        `shows less than one row of results (${Math.floor(box.bottom - box.top)} px high, the first row ends ${Math.ceil(bottom - box.top)} px down)`,
      );
  }

  // An introduction's cards stack in a narrow column rather than squeeze their words a few to a line: each keeps room
  // for some twenty letters of its text.
  const READABLE_LINE = 120;
  for (const card of root.querySelectorAll(".intro-card-text")) {
    if (unseen(card)) continue;
    const room = contentWidth(card, styleOf(card));
    if (room < READABLE_LINE - SLACK) report(card, card.textContent, `squeezed to lines of ${Math.floor(room)} px`);
  }

  // What a field or a menu shows is drawn inside it, out of reach of the text walk.
  for (const field of root.querySelectorAll("input, select")) {
    if (unseen(field)) continue;
    const style = styleOf(field);
    let text = "";
    if (field.tagName === "SELECT") text = field.selectedOptions[0]?.textContent ?? "";
    // A value typed or given scrolls in its field; the placeholder is the page's own text.
    else if (["text", "search", ""].includes(field.type) && !field.value) text = field.placeholder;
    if (!text) continue;
    const needed = textWidth(text, style);
    // A menu drawn by the browser keeps room for its arrow at the end.
    const arrow = field.tagName === "SELECT" && style.appearance !== "none" ? 20 : 0;
    const room = contentWidth(field, style) - arrow;
    if (needed > room + SLACK && style.textOverflow !== "ellipsis")
      report(field, text, `cut off inside the field (${Math.ceil(needed)} px in ${Math.floor(room)} px)`);
  }
  return faults;
}

async function switchLanguage(page, language) {
  await page.evaluate((code) => {
    Object.defineProperty(navigator, "languages", { get: () => [code], configurable: true });
    window.dispatchEvent(new Event("languagechange"));
  }, language);
  await page.waitForFunction((code) => document.documentElement.lang === code, language, { timeout: WAIT_MS });
}

/** Runs in the page: switches to `code`, waits until the page has drawn it, and measures. */
async function measureIn({ code, patience }) {
  Object.defineProperty(navigator, "languages", { get: () => [code], configurable: true });
  window.dispatchEvent(new Event("languagechange"));
  const deadline = performance.now() + patience;
  while (document.documentElement.lang !== code) {
    if (performance.now() > deadline) throw new Error(`the page did not switch to ${code}`);
    await new Promise((resolve) => requestAnimationFrame(resolve));
  }
  // A language may bring a font the page has not used yet: measured once it has come and been laid out.
  await document.fonts.ready;
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  // Reduced motion leaves every change a transition of a moment, a text hidden for not fitting too: measured at its
  // end. An ended transition may start one in the boxes that inherit from it, so until none is left.
  for (let round = 0; round < 100; round++) {
    const running = document.getAnimations().filter((animation) => animation instanceof CSSTransition);
    if (running.length === 0) break;
    for (const transition of running) transition.finish();
  }
  return window.__findLayoutFaults();
}

/**
 * Runs in the page: waits until a new window size has settled, the boxes that measure themselves (the grid) laid out
 * for it: three frames in a row with the same width of every box and every box's content.
 */
async function settledLayout(patience) {
  const shape = () =>
    JSON.stringify(
      [...document.querySelectorAll("body *")].map((element) => [element.clientWidth, element.scrollWidth]),
    );
  const deadline = performance.now() + patience;
  let last = shape();
  let same = 0;
  while (same < 3) {
    if (performance.now() > deadline) throw new Error("the page did not settle at its new size");
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const now = shape();
    same = now === last ? same + 1 : 0;
    last = now;
  }
}

/** Measures the screen now shown in every language and size; fails with every fault found, then returns to English. */
async function measureScreen(page, screen, { reach = null } = {}) {
  await check(`${screen}: every text fits in nine languages at both window sizes`, async () => {
    const viewport = page.viewportSize();
    const faults = [];
    try {
      await page.evaluate(`window.__findLayoutFaults = ${findLayoutFaults.toString()}`);
      for (const size of SIZES) {
        await page.setViewportSize(size);
        await page.evaluate(settledLayout, WAIT_MS);
        for (const language of LANGUAGES) {
          const found = await page.evaluate(measureIn, { code: language, patience: WAIT_MS });
          for (const fault of found) faults.push(`${language} ${size.width}×${size.height}: ${fault}`);
        }
      }
    } finally {
      await switchLanguage(page, "en");
      await page.setViewportSize(viewport);
      await drawn(page);
    }
    if (faults.length > 0) throw new Error(`${faults.length} texts do not fit:\n  ${faults.join("\n  ")}`);
  });
  await measureContrast(page, screen);
  await tabRound(page, screen, reach);
}

/** Opens a dialog with `open`, measures it, and closes it with Escape. */
async function measureDialog(page, screen, open) {
  const dialog = page.locator("dialog[open], [role=dialog], [role=alertdialog]").last();
  try {
    await open();
    await dialog.waitFor({ timeout: WAIT_MS });
  } catch (error) {
    await check(`${screen}: opens`, () => Promise.reject(error));
    return;
  }
  await measureScreen(page, screen);
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached", timeout: WAIT_MS }).catch(() => {});
}

/**
 * A Glimbra folder in Downloads, found by the set-up: loose captures with long names, emoji and a project with one
 * capture, so the library, the inspector and the list show real rows; a Screenshots folder with one capture; and three
 * rules for the rules screen.
 */
export function prepareLayoutFolder(folders) {
  const folder = glimbraFolder(folders);
  mkdirSync(join(folder, "Design"), { recursive: true });
  const captures = {
    "Quarterly report draft – final version for the board meeting.png": [200, 40, 40],
    "Team offsite 🎉 photos.png": [40, 200, 40],
    "receipt.png": [40, 40, 200],
  };
  for (const [name, rgb] of Object.entries(captures)) writeFileSync(join(folder, name), pngBytes(320, 200, rgb));
  const screenshots = join(folders.home, "Pictures", "Screenshots");
  mkdirSync(screenshots, { recursive: true });
  writeFileSync(join(screenshots, "Screenshot from 2025-03-14 09-26-53.png"), pngBytes(320, 200, [200, 200, 40]));
  writeFileSync(join(folder, "Design", "landing page.png"), pngBytes(200, 320, [90, 90, 90]));
  const rule = (number, name, condition, action, isEnabled = true) => ({
    id: `r${String(number).padStart(32, "0")}`,
    name,
    isEnabled,
    condition,
    action,
    createdAt: 1,
    appliedCount: 0,
    scope: "existingAndFuture",
    activeFrom: 1,
  });
  const toDesign = { kind: "moveToProject", project: "Design" };
  const rules = [
    // Not on screenshots: the Screenshots folder keeps its capture for the Screenshots view.
    rule(1, "Design from example.org", { kind: "sourceDomainEquals", value: "example.org" }, toDesign),
    rule(2, "Large PDFs", { kind: "fileSizeGreaterThanMB", megabytes: 25 }, { kind: "addTag", tag: "large" }),
    // Off, and matching every capture: switching it on asks which captures it applies to.
    rule(3, "Favourite PNGs", { kind: "formatIs", format: "png" }, { kind: "favourite" }, false),
  ];
  const store = join(folders.data, "com.glimapp.GlimbraPro");
  mkdirSync(store, { recursive: true });
  writeFileSync(join(store, "rules.json"), JSON.stringify({ version: 1, rules }, null, 2));
}

async function continueStory(page) {
  await page.getByRole("button", { name: "Continue" }).click();
}

export async function layoutChecks(page, program) {
  await page.emulateMedia({ reducedMotion: "reduce" });
  // The usage question shows once the back end asks for it; here it asks at once.
  await page.route("**/ipc/analytics_prefs_get", (route) =>
    route.fulfill({
      contentType: "application/json",
      body: JSON.stringify({
        ok: true,
        value: { available: true, noticeSeen: true, aggregate: true, usage: "unset", askUsage: true },
      }),
    }),
  );
  await page.goto(`${program.url}/`);

  const story = page.locator("section[aria-label^='Welcome to Glimbra Pro']");
  await story.first().waitFor({ timeout: WAIT_MS });
  for (let step = 1; step <= 3; step++) {
    await page.getByRole("region", { name: `Welcome to Glimbra Pro, step ${step} of 3` }).waitFor({ timeout: WAIT_MS });
    await measureScreen(page, `the welcome story, page ${step}`);
    await continueStory(page);
  }
  await page.getByRole("heading", { name: "We found your Glimbra folder" }).waitFor({ timeout: WAIT_MS });
  await measureScreen(page, "the folder set-up");
  // Connected, the Screenshots folder brings its widest rows and buttons to Settings.
  const screenshotsStep = page.locator(".setup-screenshots");
  await screenshotsStep.getByRole("button", { name: "Connect", exact: true }).click();
  await screenshotsStep.getByText("Connected", { exact: true }).waitFor({ timeout: WAIT_MS });

  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press("Control+Comma");
  await page.locator("h1", { hasText: "Settings" }).waitFor({ timeout: WAIT_MS });
  await measureScreen(page, "the Settings page");
  await page.keyboard.press("Escape");
  await page.getByRole("button", { name: "Start organising" }).click();
  await page.locator(".capture-card").first().waitFor({ timeout: WAIT_MS });

  await measureDialog(page, "the usage question", async () => {});
  await page.unroute("**/ipc/analytics_prefs_get");

  const named = (start) => page.locator(`.capture-card[title^="${start}"]`);
  await named("Quarterly").click();
  await page.getByRole("complementary", { name: "Inspector" }).waitFor({ timeout: WAIT_MS });
  const tag = page.getByRole("textbox", { name: "Add tag" });
  for (const word of ["🎉 launch", "quarterly numbers"]) {
    await tag.fill(word);
    await tag.press("Enter");
  }
  await measureScreen(page, "the library with the inspector open", { reach: ".capture-grid" });

  await measureDialog(page, "the rename dialog", async () => {
    await named("Quarterly").click();
    await page.keyboard.press("F2");
  });
  await measureDialog(page, "the recycle question", async () => {
    await named("Quarterly").click();
    await page.keyboard.press("Delete");
  });
  await measureDialog(page, "the new project dialog", () => page.keyboard.press("Control+Shift+KeyN"));
  await measureDialog(page, "the new collection dialog", () => page.keyboard.press("Control+Alt+KeyN"));
  await measureDialog(page, "the update offer", () =>
    announce(program, "update-available", {
      enabled: true,
      available: true,
      notes: null,
      current: "1.0.1",
      installing: false,
      version: "1.1.0",
    }),
  );

  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press("Control+Comma");
  await page.locator("h1", { hasText: "Settings" }).waitFor({ timeout: WAIT_MS });
  await measureScreen(page, "the Settings page in the library");
  await measureDialog(page, "the reset-onboarding question", () =>
    page.getByRole("button", { name: "Reset Onboarding…" }).click(),
  );
  await page.keyboard.press("Escape");
  await page.locator(".capture-card").first().waitFor({ timeout: WAIT_MS });

  const project = page.locator("[data-sidebar-row]", { hasText: "Design" }).first();
  await measureDialog(page, "the delete-project question", async () => {
    await project.click({ button: "right" });
    await page.getByRole("menuitem", { name: "Delete Project…" }).click();
  });

  await page.keyboard.press("Control+Alt+KeyN");
  const editor = page.locator("dialog[open]");
  await editor.getByRole("textbox").first().fill("Inspiration");
  await editor.getByRole("textbox").first().press("Enter");
  await editor.waitFor({ state: "detached", timeout: WAIT_MS });
  await page.locator("[data-sidebar-row]", { hasText: "Collections" }).first().click();
  const collection = page.getByText("Inspiration", { exact: true }).first();
  await collection.waitFor({ timeout: WAIT_MS });
  await measureScreen(page, "the collections with the inspector open");
  await measureDialog(page, "the delete-collection question", async () => {
    await collection.click({ button: "right" });
    await page.getByRole("menuitem", { name: "Delete Collection…" }).click();
  });
  const sidebarRow = (title) => page.locator("[data-sidebar-row]", { hasText: title }).first();
  await sidebarRow("Screenshots").click();
  await page.locator(".sync-status").waitFor({ timeout: WAIT_MS });
  await page.locator(".capture-card").first().waitFor({ timeout: WAIT_MS });
  await measureScreen(page, "the Screenshots view with the inspector open", { reach: ".capture-grid" });
  await sidebarRow("Design").click();
  await page.locator('.capture-card[title="landing page.png"]').waitFor({ timeout: WAIT_MS });
  await measureScreen(page, "a project with the inspector open");

  // Each smart tab, with something in its results: Cleanup's freshly written captures are all recently added.
  await page.getByRole("button", { name: "Smart", exact: true }).click();
  const smartTab = async (name, shown) => {
    await page.getByRole("tab", { name, exact: true }).click();
    await shown.first().waitFor({ timeout: WAIT_MS });
  };
  await smartTab("Unorganised", page.locator(".capture-card"));
  await measureScreen(page, "the Smart tab Unorganised with the inspector open");
  await smartTab("Duplicates", page.getByText("No duplicates found"));
  await measureScreen(page, "the Smart tab Duplicates with the inspector open");
  await smartTab("Cleanup", page.getByRole("radio", { name: /^Recently added/ }));
  await page.getByRole("radio", { name: /^Recently added/ }).click();
  await page.locator(".capture-card").first().waitFor({ timeout: WAIT_MS });
  await measureScreen(page, "the Smart tab Cleanup with the inspector open");
  await smartTab("Sources", page.locator("[data-container-id]"));
  await measureScreen(page, "the Smart tab Sources with the inspector open");
  await smartTab("Rules", page.getByText("Favourite PNGs"));
  await measureScreen(page, "the rules screen with the inspector open");

  await sidebarRow("All Captures").click();
  await page.getByRole("button", { name: "List" }).click();
  await page.locator(".capture-list").waitFor({ timeout: WAIT_MS });
  await page.locator('.capture-row[title^="Quarterly"]').click();
  await measureScreen(page, "the list view with the inspector open");
  await page.getByRole("button", { name: "Show as Grid", exact: true }).click();
  await page.locator(".capture-grid").waitFor({ timeout: WAIT_MS });

  await page.getByRole("button", { name: "Smart", exact: true }).click();
  await page.getByRole("tab", { name: "Rules", exact: true }).click();
  await page.getByText("Favourite PNGs").first().waitFor({ timeout: WAIT_MS });

  await measureDialog(page, "the rule editor", () =>
    page.locator(".section-action").getByRole("button", { name: "Write a new rule" }).click(),
  );
  await measureDialog(page, "the delete-rule question", () =>
    page.getByRole("button", { name: "Delete" }).first().click(),
  );
  await measureDialog(page, "the rule scope question", async () => {
    await page.locator(".rule-row.is-disabled .rule-switch").click();
    await page.getByRole("dialog", { name: "Apply this rule?" }).waitFor({ timeout: WAIT_MS });
  });

  // Disconnected on the Settings page, the Screenshots folder leaves its view to the introduction and its cards.
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press("Control+Comma");
  await page.locator("h1", { hasText: "Settings" }).waitFor({ timeout: WAIT_MS });
  await page.getByRole("button", { name: "Disconnect", exact: true }).click();
  await page.getByRole("button", { name: "Connect Screenshots Folder…" }).waitFor({ timeout: WAIT_MS });
  await page.keyboard.press("Escape");
  await sidebarRow("Screenshots").click();
  await page.getByRole("heading", { name: "Organise your screenshots" }).waitFor({ timeout: WAIT_MS });
  await measureScreen(page, "the Screenshots introduction with the inspector open");
}

// The faces the window draws the interface with, as fontconfig gives them for the page's font list: the GNOME face
// for Latin text and Debian's Noto Sans CJK in the language's own forms.
const DESKTOP_FACES = { "zh-CN": "Noto Sans CJK SC", ko: "Noto Sans CJK KR", ja: "Noto Sans CJK JP" };
const LATIN_FACE = "Cantarell";
export const SMALLEST = SIZES[0];

/** A one-page PDF, as small as a valid one gets. */
function pdfBytes() {
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
  ];
  let text = "%PDF-1.4\n";
  const offsets = objects.map((object, index) => {
    const offset = text.length;
    text += `${index + 1} 0 obj\n${object}\nendobj\n`;
    return offset;
  });
  const xref = text.length;
  text += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) text += `${String(offset).padStart(10, "0")} 00000 n \n`;
  text += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(text, "latin1");
}

/**
 * A library after a few weeks of use: a dozen desktop screenshots, phone screenshots and cut-outs, so the chips carry
 * counts of two digits, one capture in a project and one in the Screenshots folder; the set-up is done.
 */
export function prepareFirstRowFolder(folders) {
  const folder = glimbraFolder(folders);
  mkdirSync(join(folder, "Design"), { recursive: true });
  for (let i = 1; i <= 12; i++)
    writeFileSync(join(folder, `Desktop ${i}.png`), pngBytes(1440, 900, [20 * i, 110, 160]));
  for (let i = 1; i <= 3; i++) writeFileSync(join(folder, `Phone ${i}.png`), pngBytes(390, 844, [170, 40 * i, 90]));
  for (let i = 1; i <= 4; i++) writeFileSync(join(folder, `Cut-out ${i}.png`), pngBytes(320, 200, [60, 60 * i, 60]));
  writeFileSync(join(folder, "Design", "landing page.png"), pngBytes(1440, 900, [90, 90, 90]));
  const screenshots = join(folders.home, "Pictures", "Screenshots");
  mkdirSync(screenshots, { recursive: true });
  writeFileSync(join(screenshots, "Screenshot from 2025-03-14 09-26-53.png"), pngBytes(1440, 900, [200, 200, 40]));
  mkdirSync(join(folders.config, "com.glimapp.GlimbraPro"), { recursive: true });
  writeFileSync(
    settingsFile(folders),
    JSON.stringify({
      productOnboardingSeen: true,
      folderSetupCompleted: true,
      glimbraFolder: folder,
      screenshotsFolder: screenshots,
      screenshotsDisconnected: false,
    }),
  );
}

/**
 * Runs in the page: switches to `code` and, once the header has settled (the same geometry three frames in a row: a
 * subtitle that no longer fits goes a frame after the text changed), tells how far the first row of results ends
 * above the bottom of its column (negative: below it), or null without results.
 */
async function firstRowIn({ code, patience }) {
  Object.defineProperty(navigator, "languages", { get: () => [code], configurable: true });
  window.dispatchEvent(new Event("languagechange"));
  const deadline = performance.now() + patience;
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  while (document.documentElement.lang !== code) {
    if (performance.now() > deadline) throw new Error(`the page did not switch to ${code}`);
    await frame();
  }
  await document.fonts.ready;
  const room = () => {
    const results = document.querySelector(".capture-grid, .capture-list");
    const first = results?.querySelector(".capture-card, .capture-row");
    if (!results || !first) return null;
    const box = results.getBoundingClientRect();
    return box.top + results.clientTop + results.clientHeight - first.getBoundingClientRect().bottom;
  };
  let last = room();
  for (let same = 0; same < 3;) {
    if (performance.now() > deadline) throw new Error(`the page did not settle in ${code}`);
    await frame();
    for (const transition of document.getAnimations()) if (transition instanceof CSSTransition) transition.finish();
    const now = room();
    same = now === last ? same + 1 : 0;
    last = now;
  }
  return last;
}

/** The faces Chromium drew the first chip's label with, as the platform named them. */
async function facesOfChip(page) {
  const session = await page.context().newCDPSession(page);
  try {
    await session.send("DOM.enable");
    await session.send("CSS.enable");
    const { root } = await session.send("DOM.getDocument");
    const { nodeId } = await session.send("DOM.querySelector", {
      nodeId: root.nodeId,
      selector: ".filter-chip > span",
    });
    const { fonts } = await session.send("CSS.getPlatformFontsForNode", { nodeId });
    return fonts.map((font) => font.familyName);
  } finally {
    await session.detach();
  }
}

/**
 * The capture views with the most above their results, on the library of `prepareFirstRowFolder`, in the smallest
 * window with the inspector shown: first that the page is drawn with the desktop's faces in each language, then, in
 * each view and language, that the first result's bottom edge is inside the column; again once a PDF brings its chip.
 */
export async function firstRowChecks(page, program, folders) {
  await page.emulateMedia({ reducedMotion: "reduce" });
  await page.setViewportSize(SMALLEST);
  await page.goto(`${program.url}/`);
  const sidebarRow = (title) => page.locator("[data-sidebar-row]", { hasText: title }).first();
  const smartTab = async (name) => {
    await page.getByRole("button", { name: "Smart", exact: true }).click();
    await page.getByRole("tab", { name, exact: true }).click();
  };
  const views = [
    { name: "All Captures", open: () => sidebarRow("All Captures").click() },
    { name: "Screenshots", open: () => sidebarRow("Screenshots").click() },
    { name: "Unorganised", open: () => smartTab("Unorganised") },
    {
      name: "Cleanup",
      open: async () => {
        await smartTab("Cleanup");
        await page.getByRole("radio", { name: /^Recently added/ }).click();
      },
    },
  ];
  await page.locator(".capture-card").first().click();
  await page.locator(".capture-card.is-selected").waitFor({ timeout: WAIT_MS });

  await check("the page draws its chips with the desktop's faces in every language", async () => {
    const wrong = [];
    try {
      for (const language of LANGUAGES) {
        await switchLanguage(page, language);
        await page.evaluate(() => document.fonts.ready);
        const expected = DESKTOP_FACES[language] ?? LATIN_FACE;
        const faces = await facesOfChip(page);
        if (faces.length !== 1 || faces[0] !== expected)
          wrong.push(`${language}: drawn with ${faces.join(", ") || "nothing"}, not ${expected}`);
      }
    } finally {
      await switchLanguage(page, "en");
    }
    if (wrong.length > 0) throw new Error(wrong.join("; "));
  });

  for (const withPdf of [false, true]) {
    if (withPdf) {
      writeFileSync(join(glimbraFolder(folders), "Invoice.pdf"), pdfBytes());
      await sidebarRow("All Captures").click();
      await page.locator(".filter-chip[data-chip=pdf]").waitFor({ timeout: WAIT_MS });
    }
    for (const view of views) {
      const name = `${view.name}${withPdf ? " with a PDF" : ""}`;
      await check(
        `${name} at ${SMALLEST.width}×${SMALLEST.height}: the first result's bottom edge is inside the column`,
        async () => {
          await view.open();
          await page.locator(".capture-card").first().waitFor({ timeout: WAIT_MS });
          const below = [];
          try {
            for (const language of LANGUAGES) {
              const room = await page.evaluate(firstRowIn, { code: language, patience: WAIT_MS });
              if (room === null) below.push(`${language}: no results shown`);
              else if (room < 0) below.push(`${language}: ${Math.ceil(-room)} px below the column`);
            }
          } finally {
            await switchLanguage(page, "en");
          }
          if (below.length > 0) throw new Error(below.join("; "));
        },
      );
    }
  }
}
