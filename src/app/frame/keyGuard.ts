// Keeps the web view from acting as a browser: reload, find, print, save, history, zoom and its own context menu.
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
 * Installed once on the window before the first render. Both listeners run in the capture phase, before any element,
 * and cancel only the default: the press still travels on to the program's own shortcuts.
 */
export function installBrowserKeyGuard(target: Window = window): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (isBrowserKey(event)) event.preventDefault();
  };
  const onContextMenu = (event: MouseEvent) => {
    if (!isEditableTarget(event.target)) event.preventDefault();
  };
  target.addEventListener("keydown", onKeyDown, true);
  target.addEventListener("contextmenu", onContextMenu, true);
  return () => {
    target.removeEventListener("keydown", onKeyDown, true);
    target.removeEventListener("contextmenu", onContextMenu, true);
  };
}
