// Tab as the page walks it: the key as the window delivers it, the stops of a part of the page, and the steps the web
// view would get wrong.

/**
 * What can take the focus, before the checks that it is in the tab order and drawn. One selector, not a list, so that
 * every engine (jsdom too) finds its matches inside an element in document order.
 */
export const FOCUSABLE =
  ":is(button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), a[href], [tabindex]:not([tabindex='-1']))";

interface KeyNames {
  key: string;
  code: string;
}

/**
 * The Tab key, with or without Shift. WebKitGTK names Shift+Tab (the key value ISO_Left_Tab, which every keyboard
 * layout gives it) "Unidentified" and only its code says Tab.
 */
export function isTabKey(event: KeyNames): boolean {
  return event.key === "Tab" || (event.key === "Unidentified" && event.code === "Tab");
}

/** The controls Tab stops at inside `container`, in document order: enabled, in the tab order and drawn. */
function tabStops(container: Element): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) =>
      element.tabIndex >= 0 &&
      element.getClientRects().length > 0 &&
      !element.closest("[inert]") &&
      getComputedStyle(element).visibility !== "hidden",
  );
}

/** `a` comes before `b` in document order; an element comes before what it holds. */
function precedes(a: Node, b: Node): boolean {
  return a !== b && (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
}

/**
 * Tab and Shift+Tab inside `container`, where the web view's own step would go wrong: Shift+Tab always steps one stop
 * back from the focused element, and before the first stop goes round to the last; Tab past the last stop goes round to
 * the first. Tab between two stops stays the web view's. Left to itself, the web view steps out of the page at either
 * end, and after a click it steps back from the node the pointer pressed: inside a control, the first stop before that
 * node is the control itself, so the focus does not move.
 */
export function stepTab(event: { shiftKey: boolean; preventDefault(): void }, container: Element): void {
  const stops = tabStops(container);
  if (stops.length === 0) return;
  const active = document.activeElement;
  const from = active && container.contains(active) ? active : null;
  let target: HTMLElement | undefined;
  if (event.shiftKey) {
    target = (from ? stops.filter((stop) => precedes(stop, from)).at(-1) : undefined) ?? stops.at(-1);
  } else {
    if (from && stops.some((stop) => precedes(from, stop))) return;
    target = stops[0];
  }
  event.preventDefault();
  target?.focus();
}
