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
import { FOCUSABLE, isTabKey, stepTab } from "./tabOrder";

export interface ModalProps {
  className?: string;
  labelledBy: string;
  onCancel: () => void;
  children: ReactNode;
  /** Gives the element to focus when the remembered one is gone. */
  fallbackFocus?: () => HTMLElement | null | undefined;
}

/** Opens a dialog element as a modal unless it already is. */
export function openModal(dialog: HTMLDialogElement | null): void {
  if (dialog && !dialog.open) dialog.showModal();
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
  } else if (isTabKey(event) && !event.altKey && !event.ctrlKey && !event.metaKey) {
    stepTab(event, event.currentTarget);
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
