// Keeps the web view from acting as a browser: reload, find, print, save, history, zoom, its own context menu, and the
// Tab steps it would take wrong.
import { isTabKey, stepTab } from "../dialogs";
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

/**
 * Tab and Shift+Tab on the page, outside dialogs and menus, which keep their own round: the page takes the steps the
 * web view would get wrong, going round at either end and Shift+Tab after a click.
 */
function pageTab(event: KeyboardEvent): void {
  if (!isTabKey(event) || event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented) return;
  const active = document.activeElement;
  // With nothing focused the web view steps from where the pointer last pressed, as it should.
  if (!(active instanceof HTMLElement) || active === document.body) return;
  if (document.querySelector("dialog[open]") || active.closest("[role='dialog'], [role='alertdialog'], [role='menu']"))
    return;
  stepTab(event, document.body);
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
  target.addEventListener("keydown", pageTab);
  target.addEventListener("contextmenu", onContextMenu, true);
  return () => {
    target.removeEventListener("keydown", onKeyDown, true);
    target.removeEventListener("keydown", pageTab);
    target.removeEventListener("contextmenu", onContextMenu, true);
  };
}
