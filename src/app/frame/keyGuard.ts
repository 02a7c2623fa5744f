// Keeps the web view from acting as a browser: reload, find, print, save, history, zoom, its own context menu, and Tab
// stepping out of the page.
import { tabStops } from "../dialogs";
import { isEditableTarget } from "./targets";

const BROWSER_KEYS = new Set(["F5", "F3", "F7", "BrowserBack", "BrowserForward", "BrowserRefresh"]);
const CTRL_LETTERS = new Set([
  "KeyR",
  "KeyP",
  "KeyF",
  "KeyG",
  "KeyS",
  "KeyO",
  "KeyU",
  "KeyJ",
  "KeyH",
  "KeyD",
  "KeyN",
  "KeyT",
]);
const ZOOM_KEYS = new Set(["Equal", "Minus", "Digit0", "NumpadAdd", "NumpadSubtract", "Numpad0"]);

/** A key press the web view would take as a browser command. Letters go by physical key, whatever the layout types. */
export function isBrowserKey(event: KeyboardEvent): boolean {
  if (event.metaKey) return false;
  if (BROWSER_KEYS.has(event.code) || BROWSER_KEYS.has(event.key)) return true;
  if (event.altKey && !event.ctrlKey) return event.code === "ArrowLeft" || event.code === "ArrowRight";
  if (event.ctrlKey && !event.altKey) return CTRL_LETTERS.has(event.code) || ZOOM_KEYS.has(event.code);
  return false;
}

/** Where `a` stands to `b` in document order: below zero before it, above zero after it. */
function documentOrder(a: Node, b: Node): number {
  if (a === b) return 0;
  return a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1;
}

/**
 * Tab past the page's last control goes round to its first, and Shift+Tab before the first to the last, as in any
 * window: left alone, the web view steps out of the page and the focus lands on nothing. A dialog or a menu keeps its
 * own round.
 */
function wrapPageTab(event: KeyboardEvent): void {
  if (event.key !== "Tab" || event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented) return;
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || active === document.body) return;
  if (document.querySelector("dialog[open]") || active.closest("[role='dialog'], [role='alertdialog'], [role='menu']"))
    return;
  const stops = tabStops(document.body);
  if (stops.length === 0) return;
  const backwards = event.shiftKey;
  // The focus may sit on a control out of the tab order (a radio chosen by arrow keys): what counts is whether any
  // stop lies beyond it.
  const beyond = backwards
    ? stops.some((stop) => documentOrder(stop, active) < 0)
    : stops.some((stop) => documentOrder(stop, active) > 0);
  if (beyond) return;
  event.preventDefault();
  stops[backwards ? stops.length - 1 : 0].focus();
}

/**
 * Installed once on the window before the first render. The browser keys and the context menu are caught in the
 * capture phase, before any element, and only their default is cancelled: the press still travels on to the
 * program's own shortcuts. Tab is taken last, once no element has taken it for itself.
 */
export function installBrowserKeyGuard(target: Window = window): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (isBrowserKey(event)) event.preventDefault();
  };
  const onContextMenu = (event: MouseEvent) => {
    if (!isEditableTarget(event.target)) event.preventDefault();
  };
  target.addEventListener("keydown", onKeyDown, true);
  target.addEventListener("keydown", wrapPageTab);
  target.addEventListener("contextmenu", onContextMenu, true);
  return () => {
    target.removeEventListener("keydown", onKeyDown, true);
    target.removeEventListener("keydown", wrapPageTab);
    target.removeEventListener("contextmenu", onContextMenu, true);
  };
}
