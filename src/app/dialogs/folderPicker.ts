// The page's one way to show the shell's folder picker, with keyboard focus put back afterwards.
import { invoke } from "../bridge";
import type { CommandArgs } from "../commands";
import { getChoice, getLocale } from "../i18n/runtime";
import { canTakeFocusBack, defaultFocusTarget, focusSnapshot } from "./focus";

const RETRY_MS = 100;
const TRIES = 10;

function isDisabled(element: HTMLElement): boolean {
  return element.matches(":disabled");
}

/**
 * When the picker closes the web view may hand focus back late, or not at all: look every 100 ms, up to 10 times,
 * and stop once something has the focus; once the remembered element is usable again (or on the last try) focus
 * it, or the default target when it has gone.
 */
function restoreAfterPicker(remembered: HTMLElement | null): void {
  let tries = 0;
  const look = () => {
    tries += 1;
    const focused = document.activeElement;
    if (focused && focused !== document.body) return;
    const usable = !!remembered && remembered.isConnected && !isDisabled(remembered);
    if (usable || tries >= TRIES) {
      const target = canTakeFocusBack(remembered) ? remembered : defaultFocusTarget();
      target?.focus({ preventScroll: true });
      return;
    }
    window.setTimeout(look, RETRY_MS);
  };
  window.setTimeout(look, RETRY_MS);
}

/**
 * Shows the folder picker; gives the chosen path, or null when it was cancelled. When the user chose the page's
 * language, the picker's own texts speak it too; otherwise they follow the system.
 */
export async function openDialogRestoringFocus(
  options: Omit<CommandArgs<"plugin:dialog|open">, "language">,
): Promise<string | null> {
  const remembered = focusSnapshot();
  const language = getChoice() === "system" ? {} : { language: getLocale() };
  try {
    const chosen = await invoke("plugin:dialog|open", Object.freeze({ ...options, ...language }));
    return typeof chosen === "string" ? chosen : null;
  } finally {
    restoreAfterPicker(remembered);
  }
}
