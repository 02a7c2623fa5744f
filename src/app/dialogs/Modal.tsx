// The frame of every modal dialog: on the native <dialog>, the rest of the page inert behind a backdrop, focus
// given back to what was focused before.
import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type KeyboardEvent,
  type ReactNode,
  type SyntheticEvent,
} from "react";
import { focusSnapshot, restoreFocus } from "./focus";

export interface ModalProps {
  className?: string;
  labelledBy: string;
  onCancel: () => void;
  children: ReactNode;
  /** Gives the element to focus when the remembered one is gone. */
  fallbackFocus?: () => HTMLElement | null | undefined;
}

const FOCUSABLE =
  "button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), a[href], [tabindex]:not([tabindex='-1'])";

/** Opens a dialog element as a modal unless it already is. */
export function openModal(dialog: HTMLDialogElement | null): void {
  if (dialog && !dialog.open) dialog.showModal();
}

/** The controls Tab stops at inside `container`, in document order: enabled, in the tab order and drawn. */
export function tabStops(container: Element): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => element.tabIndex >= 0 && element.getClientRects().length > 0 && !element.closest("[inert]"),
  );
}

// Tab past the last control goes round to the first, and Shift+Tab before the first to the last. Left to itself
// the web view steps out of the page and then onto the dialog box before it comes back to the controls.
function wrapTab(event: KeyboardEvent): void {
  const stops = tabStops(event.currentTarget);
  const at = stops.indexOf(document.activeElement as HTMLElement);
  const edge = event.shiftKey ? 0 : stops.length - 1;
  if (at !== -1 && at !== edge) return;
  event.preventDefault();
  stops[event.shiftKey ? stops.length - 1 : 0]?.focus();
}

/**
 * Key presses inside a dialog stay there (the frame's shortcuts must not act); Escape asks the owner to close it,
 * and Tab goes round its controls.
 */
export function dialogKeyDown(event: KeyboardEvent, onCancel: () => void): void {
  event.stopPropagation();
  if (event.key === "Escape") {
    event.preventDefault();
    onCancel();
  } else if (event.key === "Tab" && !event.altKey && !event.ctrlKey && !event.metaKey) {
    wrapTab(event);
  }
}

/** The web view's own closing (a close request it did not get as a key press) is cancelled and left to the owner. */
export function dialogCancel(event: SyntheticEvent, onCancel: () => void): void {
  event.preventDefault();
  onCancel();
}

export function Modal({ className, labelledBy, onCancel, children, fallbackFocus }: ModalProps) {
  const [snapshot] = useState(() => focusSnapshot());
  const dialogRef = useRef<HTMLDialogElement>(null);
  const fallbackRef = useRef(fallbackFocus);
  useLayoutEffect(() => {
    fallbackRef.current = fallbackFocus;
  });

  useEffect(() => {
    const dialog = dialogRef.current;
    openModal(dialog);
    const first =
      dialog?.querySelector<HTMLElement>("[data-autofocus]") ?? dialog?.querySelector<HTMLElement>(FOCUSABLE);
    first?.focus();
    return () => restoreFocus(snapshot, () => fallbackRef.current?.());
  }, [snapshot]);

  return (
    <dialog
      ref={dialogRef}
      className={className ? `modal ${className}` : "modal"}
      aria-labelledby={labelledBy}
      onKeyDown={(event) => dialogKeyDown(event, onCancel)}
      onCancel={(event) => dialogCancel(event, onCancel)}
    >
      {children}
    </dialog>
  );
}
