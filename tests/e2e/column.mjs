// Browser checks of the middle column in the smallest window, with the page's scroll bars shown as the window shows
// them: a press on a scroll bar of the grid or the list keeps the selection, and Sync Now keeps the keyboard focus
// through the sync it starts.
import { WAIT_MS, check, drawn, expectEqual } from "./harness.mjs";
import { SMALLEST } from "./layout.mjs";
import { until } from "./library.mjs";

const SYNC_HELP =
  "Scan your Screenshots folder for new screenshots. Glimbra Pro also checks on its own while this is open.";

/**
 * Runs in the page: a point on the results' scroll bar that `axis` names ("vertical" or "sideways"), in the middle of
 * its length; fails when that bar takes no room, so a browser that hides its bars cannot pass unseen.
 */
function scrollBarPoint(axis) {
  const results = document.querySelector(".capture-grid, .capture-list");
  const box = results.getBoundingClientRect();
  const left = box.left + results.clientLeft;
  const top = box.top + results.clientTop;
  const across =
    axis === "vertical"
      ? results.offsetWidth - results.clientLeft * 2 - results.clientWidth
      : results.offsetHeight - results.clientTop * 2 - results.clientHeight;
  if (across <= 0) throw new Error(`the ${axis} scroll bar takes no room`);
  return axis === "vertical"
    ? { x: left + results.clientWidth + across / 2, y: top + results.clientHeight / 2 }
    : { x: left + results.clientWidth / 2, y: top + results.clientHeight + across / 2 };
}

/** Runs in the page: a point in the gap between the grid's first card and the card below it. */
function gapBelowFirstCard() {
  const card = document.querySelector(".capture-card").getBoundingClientRect();
  return { x: card.left + card.width / 2, y: card.bottom + 9 };
}

/** Selects the first capture shown, presses at the point `where` gives, and tells whether the selection is kept. */
async function pressKeepsSelection(page, where) {
  await page.locator(".capture-card, .capture-row").first().click();
  const inspector = page.getByRole("complementary", { name: "Inspector" });
  await inspector.getByText("No Capture Selected").waitFor({ state: "detached", timeout: WAIT_MS });
  const point = await page.evaluate(where.point, where.argument);
  await page.mouse.move(point.x, point.y);
  await page.mouse.down();
  await page.mouse.up();
  await drawn(page);
  return (await inspector.getByText("No Capture Selected").count()) === 0;
}

async function showAs(page, mode) {
  await page.getByRole("button", { name: `Show as ${mode}`, exact: true }).click();
  await page.locator(mode === "List" ? ".capture-list" : ".capture-grid").waitFor({ timeout: WAIT_MS });
}

/** On the library of `prepareFirstRowFolder`, in a browser that shows its scroll bars. */
export async function columnChecks(page, program) {
  await page.setViewportSize(SMALLEST);
  await page.goto(`${program.url}/`);
  await page.locator(".capture-card").first().waitFor({ timeout: WAIT_MS });

  const presses = [
    { mode: "Grid", on: "the grid's scroll bar", point: scrollBarPoint, argument: "vertical", keeps: true },
    { mode: "List", on: "the list's vertical scroll bar", point: scrollBarPoint, argument: "vertical", keeps: true },
    { mode: "List", on: "the list's sideways scroll bar", point: scrollBarPoint, argument: "sideways", keeps: true },
    { mode: "Grid", on: "the empty space between two cards", point: gapBelowFirstCard, argument: null, keeps: false },
  ];
  await check(
    "a press on a scroll bar of the results keeps the selection, one on their empty space clears it",
    async () => {
      const wrong = [];
      try {
        for (const press of presses) {
          await showAs(page, press.mode);
          const kept = await pressKeepsSelection(page, press);
          if (kept !== press.keeps) wrong.push(`a press on ${press.on} ${kept ? "kept" : "cleared"} the selection`);
        }
      } finally {
        await showAs(page, "Grid");
      }
      if (wrong.length > 0) throw new Error(wrong.join("; "));
    },
  );

  await check("Sync Now pressed by the keyboard keeps the focus through the sync, and Enter syncs again", async () => {
    await page.locator("[data-sidebar-row]", { hasText: "Screenshots" }).first().click();
    const button = page.getByRole("button", { name: SYNC_HELP });
    const status = page.locator(".sync-status-text");
    // The first sync is held in the page until the button has been seen busy; the program then answers it.
    const syncs = [];
    const answered = [];
    let release;
    const held = new Promise((resolve) => {
      release = resolve;
    });
    await page.route("**/ipc/screenshots_sync", (route) => {
      syncs.push(route.request());
      const answer = (syncs.length === 1 ? held : Promise.resolve()).then(() => route.continue());
      answered.push(answer);
      return answer;
    });
    try {
      await button.focus();
      await page.keyboard.press("Enter");
      await until("the sync is asked for", () => syncs.length === 1);
      await status.filter({ hasText: "Syncing…" }).waitFor({ timeout: WAIT_MS });
      await drawn(page);
      const focused = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? null);
      expectEqual(await focused(), SYNC_HELP, "the focus while the sync runs");
      release();
      await status.filter({ hasNotText: "Syncing…" }).waitFor({ timeout: WAIT_MS });
      await drawn(page);
      expectEqual(await focused(), SYNC_HELP, "the focus after the sync");
      await page.keyboard.press("Enter");
      await until("a second sync is asked for", () => syncs.length === 2);
    } finally {
      release();
      await Promise.all(answered);
      await page.unroute("**/ipc/screenshots_sync");
    }
  });
}
