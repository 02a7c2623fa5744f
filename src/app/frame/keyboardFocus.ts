// Marks the focus that a key press brought, so its ring shows wherever the program moved it in answer to a key.
//
// WebKitGTK matches :focus-visible when Tab moves the focus, but not when a script moves it in answer to a key (Ctrl+,
// putting it on the theme choice, Escape giving it back to the view behind Settings). So the page notes whether the
// last press was a key or a pointer, and the element that takes the focus after a key carries KEYBOARD_FOCUS, which
// the style sheets draw exactly as :focus-visible. After a pointer press nothing is marked, and a mark goes.

export const KEYBOARD_FOCUS = "data-keyboard-focus";

// Alone they choose nothing: Alt on its way to Alt+Tab must not ring a control clicked before.
const MODIFIER_KEYS = new Set(["Alt", "AltGraph", "CapsLock", "Control", "Hyper", "Meta", "OS", "Shift", "Super"]);

/** Installed once on the window before the first render; all listeners in the capture phase, ahead of any element. */
export function trackKeyboardFocus(target: Window = window): () => void {
  let byKey = false;
  let marked: Element | null = null;
  const unmark = () => {
    marked?.removeAttribute(KEYBOARD_FOCUS);
    marked = null;
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (!MODIFIER_KEYS.has(event.key)) byKey = true;
  };
  const onPointerDown = () => {
    byKey = false;
    unmark();
  };
  const onFocusIn = (event: FocusEvent) => {
    unmark();
    if (!byKey || !(event.target instanceof Element)) return;
    marked = event.target;
    marked.setAttribute(KEYBOARD_FOCUS, "");
  };
  target.addEventListener("keydown", onKeyDown, true);
  target.addEventListener("pointerdown", onPointerDown, true);
  target.addEventListener("focusin", onFocusIn, true);
  target.addEventListener("focusout", unmark, true);
  return () => {
    unmark();
    target.removeEventListener("keydown", onKeyDown, true);
    target.removeEventListener("pointerdown", onPointerDown, true);
    target.removeEventListener("focusin", onFocusIn, true);
    target.removeEventListener("focusout", unmark, true);
  };
}
