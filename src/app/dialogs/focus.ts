// Where keyboard focus goes when a dialog or menu goes away: back to what opened it, else to a sensible default.
import { useEffect, useState } from "react";

/** An element to give focus back to, or nothing. */
export type FocusSnapshot = HTMLElement | null;

// For every open menu element, the element that opened it; weak, so it goes with the menu.
const menuOpeners = new WeakMap<Element, Element>();

export function registerMenuOpener(menu: Element, opener: Element | null): void {
  if (opener) menuOpeners.set(menu, opener);
  else menuOpeners.delete(menu);
}

/** The element outside every open menu that led to `element`: itself, or the opener of its outermost menu. */
export function focusSnapshot(element: Element | null = document.activeElement): FocusSnapshot {
  if (!(element instanceof HTMLElement) || element === document.body) return null;
  let menu = element.closest(".menu");
  if (!menu) return element;
  let opener: Element | undefined;
  while (menu) {
    opener = menuOpeners.get(menu);
    if (!opener) return null;
    menu = opener.closest(".menu");
  }
  return opener instanceof HTMLElement ? opener : null;
}

const DEFAULT_TARGETS = [
  ".capture-grid",
  ".capture-list",
  ".content [tabindex='0']",
  ".content button:not(:disabled)",
  ".sidebar-row.is-selected",
  ".sidebar-row",
];

/** The capture grid or list, else the middle column's first focusable thing, else the selected or any sidebar row. */
export function defaultFocusTarget(): HTMLElement | null {
  for (const selector of DEFAULT_TARGETS) {
    const found = document.querySelector<HTMLElement>(selector);
    if (found) return found;
  }
  return null;
}

/** Still in the page and not inside an inert or hidden part of it. */
export function canTakeFocusBack(element: HTMLElement | null): element is HTMLElement {
  return !!element && element.isConnected && !element.closest("[inert], [hidden]");
}

export function restoreFocus(snapshot: FocusSnapshot, fallback?: () => HTMLElement | null | undefined): void {
  const target = (canTakeFocusBack(snapshot) ? snapshot : null) ?? fallback?.() ?? defaultFocusTarget();
  target?.focus({ preventScroll: true });
}

/** Focus has fallen out of the page's controls: onto the body or nowhere, or it stayed on a control now disabled. */
export function focusIsLost(): boolean {
  const active = document.activeElement;
  return (
    !(active instanceof HTMLElement) || active === document.body || !active.isConnected || active.matches(":disabled")
  );
}

/** Puts focus on `target` when it was lost, as when the control that had it was disabled or replaced by work. */
export function focusIfLost(target: HTMLElement | null | undefined): void {
  if (target && focusIsLost()) target.focus();
}

/**
 * After work that disabled or replaced the control it was started from: that control when it can take the focus
 * again, else the first enabled button of `area`.
 */
export function controlAfterWork(origin: Element | null, area?: Element | null): HTMLElement | null {
  if (origin instanceof HTMLElement && canTakeFocusBack(origin) && !origin.matches(":disabled")) return origin;
  return area?.querySelector<HTMLElement>("button:not(:disabled)") ?? null;
}

/** Takes a snapshot when the component first renders and restores it when the component goes away. */
export function useFocusRestore(fallback?: () => HTMLElement | null | undefined): void {
  const [snapshot] = useState(() => focusSnapshot());
  useEffect(() => () => restoreFocus(snapshot, fallback), [snapshot, fallback]);
}

/**
 * Takes a snapshot when the component first renders; when the component goes away with the focus inside it, so the
 * focus fell to the body, restores the snapshot. Focus the user has put elsewhere meanwhile stays where it is.
 */
export function useFocusReturn(): void {
  const [snapshot] = useState(() => focusSnapshot());
  useEffect(
    () => () => {
      if (focusIsLost()) restoreFocus(snapshot);
    },
    [snapshot],
  );
}
