// Browser check that Tab goes round a screen's controls: from the first, every press lands on a control the user can
// see, with its focus ring drawn and not cut off, until the first has the focus again.
import { check } from "./harness.mjs";

/** More presses than any screen has controls: a round that does not close by then never will. */
const MOST_PRESSES = 150;

/** Runs in the page: focuses the first control Tab stops at (in the open dialog, when there is one). */
function focusFirstControl() {
  const dialogs = document.querySelectorAll("dialog[open]");
  const root = dialogs.length > 0 ? dialogs[dialogs.length - 1] : document.body;
  const candidates = root.querySelectorAll(
    "button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), a[href], [tabindex]",
  );
  const first = [...candidates].find(
    (element) => element.tabIndex >= 0 && element.getClientRects().length > 0 && !element.closest("[inert]"),
  );
  if (!first) throw new Error("no control takes the focus");
  first.focus();
  return first.getAttribute("aria-label") || first.textContent.trim().slice(0, 40) || first.tagName.toLowerCase();
}

/**
 * Runs in the page: what the focus landed on, and the fault when it is not a control with its ring in sight. A ring
 * is a 2 px outline (a separator's is its 2 px line, a project or collection card's its folder outline drawn 2 px
 * wide), and no box around the control may cut it off.
 */
function focusLanding(sought) {
  // A ring drawn by a transition is measured at its end.
  for (const animation of document.getAnimations()) {
    if (animation instanceof CSSTransition) animation.finish();
  }
  const active = document.activeElement;
  if (!document.hasFocus() || !active || active === document.body || active === document.documentElement)
    return { name: "nothing", fault: "the focus left the page's controls" };
  const name =
    active.getAttribute("aria-label") ||
    active.getAttribute("title") ||
    active.textContent.trim().slice(0, 40) ||
    `${active.tagName.toLowerCase()}${active.className ? `.${String(active.className).split(" ")[0]}` : ""}`;
  const landing = {
    name,
    first: active.dataset.tabRoundFirst === "",
    reached: sought !== null && active.matches(sought),
  };
  const rects = active.getClientRects();
  let hidden = rects.length === 0;
  for (let box = active; box && !hidden; box = box.parentElement) {
    const style = getComputedStyle(box);
    hidden = style.visibility === "hidden" || style.opacity === "0" || box.getAttribute("aria-hidden") === "true";
  }
  if (hidden) return { ...landing, fault: "landed on something out of sight" };
  // The window's web view scrolls every box around a focused control until the control shows whole, a box that only
  // hides its overflow too, and so does this check: a column, which clips what sticks out of it, may not move for it
  // (the whole column would stay shifted until a reload). Put back once seen, so later landings are judged alone.
  active.scrollIntoView({ block: "nearest", inline: "nearest" });
  for (const column of document.querySelectorAll(".column")) {
    const moved = [column.scrollLeft, column.scrollTop];
    if (moved[0] === 0 && moved[1] === 0) continue;
    column.scrollTo(0, 0);
    return { ...landing, fault: `scrolled its column by ${moved.join(", ")} px` };
  }
  const CONTROL_ROLES =
    /^(button|link|tab|radio|checkbox|switch|separator|listbox|grid|menuitem|option|textbox|combobox|slider|searchbox)$/;
  const isControl =
    active.matches("button, input, select, textarea, a[href], summary") ||
    CONTROL_ROLES.test(active.getAttribute("role") ?? "");
  if (!isControl) return { ...landing, fault: "landed on something that is not a control" };

  const style = getComputedStyle(active);
  let ringReach = 0;
  if (active.getAttribute("role") === "separator") {
    const line = getComputedStyle(active, "::after");
    if (!(parseFloat(line.width) >= 2) || line.backgroundColor === "rgba(0, 0, 0, 0)")
      return { ...landing, fault: "shows no focus line" };
    // It straddles the edge of the column that clips it, and draws its line inside.
    return landing;
  } else if (active.matches(".container-card")) {
    // A project or collection card draws its ring along its folder shape.
    const line = active.querySelector(".container-line");
    if (!line || !(parseFloat(getComputedStyle(line).strokeWidth) >= 2))
      return { ...landing, fault: "shows no focus ring along its outline" };
  } else {
    const width = parseFloat(style.outlineWidth);
    if (style.outlineStyle === "none" || !(width >= 2))
      return { ...landing, fault: `shows no focus ring (outline ${style.outlineStyle} ${style.outlineWidth})` };
    ringReach = width + parseFloat(style.outlineOffset);
  }
  const rect = active.getBoundingClientRect();
  const ring = {
    left: rect.left - ringReach,
    right: rect.right + ringReach,
    top: rect.top - ringReach,
    bottom: rect.bottom + ringReach,
  };
  const SLACK = 0.5;
  for (let box = active.parentElement; box && box !== document.documentElement; box = box.parentElement) {
    const boxStyle = getComputedStyle(box);
    const clipX = boxStyle.overflowX !== "visible";
    const clipY = boxStyle.overflowY !== "visible";
    if (!clipX && !clipY) continue;
    const outer = box.getBoundingClientRect();
    const left = outer.left + box.clientLeft;
    const top = outer.top + box.clientTop;
    const right = left + box.clientWidth;
    const bottom = top + box.clientHeight;
    const cutX = clipX && (ring.left < left - SLACK || ring.right > right + SLACK);
    const cutY = clipY && (ring.top < top - SLACK || ring.bottom > bottom + SLACK);
    if (cutX || cutY) {
      const where = box.className ? `.${String(box.className).split(" ")[0]}` : box.tagName.toLowerCase();
      const sides = [
        ["left", clipX && ring.left < left - SLACK],
        ["right", clipX && ring.right > right + SLACK],
        ["top", clipY && ring.top < top - SLACK],
        ["bottom", clipY && ring.bottom > bottom + SLACK],
      ]
        .filter(([, cut]) => cut)
        .map(([side]) => side);
      return { ...landing, fault: `its focus ring is cut off at the ${sides.join(" and ")} by ${where}` };
    }
  }
  return landing;
}

/**
 * Tab from the first control of the screen now shown, round to it again; fails with every landing at fault, and when
 * `reach` is given, unless the round landed on an element it matches (with its ring, as every landing).
 */
export async function tabRound(page, screen, reach = null) {
  await check(`${screen}: Tab goes round every control with its focus ring in sight`, async () => {
    const start = await page.evaluate(focusFirstControl);
    await page.evaluate(() => document.activeElement.setAttribute("data-tab-round-first", ""));
    const faults = [];
    const path = [start];
    let closed = false;
    let reached = false;
    try {
      for (let press = 0; press < MOST_PRESSES && !closed; press++) {
        await page.keyboard.press("Tab");
        const landing = await page.evaluate(focusLanding, reach);
        path.push(landing.name);
        if (landing.fault) faults.push(`Tab ${press + 1}, after “${path.at(-2)}”: “${landing.name}” ${landing.fault}`);
        closed = landing.first === true;
        reached ||= landing.reached === true;
      }
    } finally {
      await page.evaluate(() =>
        document.querySelector("[data-tab-round-first]")?.removeAttribute("data-tab-round-first"),
      );
    }
    if (!closed) faults.push(`Tab did not come back to “${start}” within ${MOST_PRESSES} presses`);
    if (reach !== null && !reached) faults.push(`Tab never reached ${reach}`);
    if (faults.length > 0) throw new Error(`${faults.join("\n  ")}\n  path: ${path.join(" → ")}`);
  });
}
