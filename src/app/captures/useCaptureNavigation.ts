// Pointer and keyboard selection shared by the grid and the list: the focus stays on the container, which names the
// active capture as its active descendant.
import {
  useCallback,
  useLayoutEffect,
  useMemo,
  useRef,
  type KeyboardEvent,
  type MouseEvent,
  type PointerEvent,
} from "react";
import { hasCommandModifier, useDialogActions } from "../dialogs";
import { useDrag } from "../drag";
import {
  clickSelection,
  deleteKeyTargets,
  dragSetOf,
  emptySelection,
  navigationTarget,
  selectAllOf,
  singleSelection,
  useLibraryActions,
  useSelection,
  type Capture,
} from "../library";

const LEFT = 0;
const RIGHT = 2;
const NAVIGATION_KEYS = new Set(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End"]);

export interface CaptureNavigation {
  /** The displayed captures' ids in display order. */
  orderOf(): readonly string[];
  onCapturePointerDown(event: PointerEvent<HTMLElement>, id: string): void;
  onCaptureClick(event: MouseEvent<HTMLElement>, id: string): void;
  onCaptureDoubleClick(event: MouseEvent<HTMLElement>, id: string): void;
  /** On the container: a plain left press on empty space clears the selection. */
  onContainerPointerDown(event: PointerEvent<HTMLElement>): void;
  onKeyDown(event: KeyboardEvent<HTMLElement>): void;
}

/** The element of a displayed capture, found by comparing data values (ids are never put into selectors). */
export function captureElement(container: HTMLElement | null, id: string): HTMLElement | null {
  if (!container) return null;
  for (const element of container.querySelectorAll<HTMLElement>("[data-capture-id]")) {
    if (element.dataset.captureId === id) return element;
  }
  return null;
}

function inside(rect: { left: number; top: number; right: number; bottom: number }, x: number, y: number): boolean {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

/**
 * Whether a press the container itself took, at (x, y) in the window, fell on one of its scroll bars rather than on
 * its empty space. A bar that takes room lies outside the container's client box; a bar drawn over the content
 * (WebKitGTK's own) takes the press from the canvas under it, which would otherwise have had it.
 */
function onScrollBar(container: HTMLElement, x: number, y: number): boolean {
  const box = container.getBoundingClientRect();
  const left = box.left + container.clientLeft;
  const top = box.top + container.clientTop;
  if (!inside({ left, top, right: left + container.clientWidth, bottom: top + container.clientHeight }, x, y))
    return true;
  const canvas = container.querySelector(":scope > [data-capture-canvas]");
  return canvas !== null && inside(canvas.getBoundingClientRect(), x, y);
}

export function useCaptureNavigation(
  captures: readonly Capture[],
  columns: number,
  reveal: (index: number) => void,
  openMenu: (id: string, fromKeyboard: boolean) => void,
): CaptureNavigation {
  const { selection } = useSelection();
  const { setSelection, openCapture } = useLibraryActions();
  const { beginRecycle } = useDialogActions();
  const { beginPress, consumeClick } = useDrag();
  // The ids are listed only when something asks for them: a search or a scroll past a whole library would otherwise
  // list every id of every result typed, and most are never clicked.
  const orderOf = useMemo(() => {
    let ids: readonly string[] | null = null;
    return () => (ids ??= captures.map((capture) => capture.id));
  }, [captures]);
  const pendingCollapse = useRef<string | null>(null);
  // Handlers read the latest values, so cards keep stable callbacks across renders.
  const latest = useRef({ selection, orderOf, columns, reveal, openMenu });
  useLayoutEffect(() => {
    latest.current = { selection, orderOf, columns, reveal, openMenu };
  });

  const onCapturePointerDown = useCallback(
    (event: PointerEvent<HTMLElement>, id: string) => {
      const { selection: current } = latest.current;
      const ids = latest.current.orderOf();
      pendingCollapse.current = null;
      if (event.button === RIGHT) {
        if (!current.ids.has(id)) setSelection(singleSelection(id));
        return;
      }
      if (event.button !== LEFT) return;
      let next = current;
      if (event.shiftKey || event.ctrlKey) {
        next = clickSelection(current, id, ids, { shift: event.shiftKey, ctrl: event.ctrlKey });
      } else if (current.ids.has(id)) {
        if (current.ids.size > 1) pendingCollapse.current = id;
      } else {
        next = singleSelection(id);
      }
      if (next !== current) setSelection(next);
      if (next.ids.has(id)) beginPress(event, dragSetOf(next, id, ids));
    },
    [setSelection, beginPress],
  );

  const onCaptureClick = useCallback(
    (_event: MouseEvent<HTMLElement>, id: string) => {
      const dragged = consumeClick();
      if (!dragged && pendingCollapse.current === id) setSelection(singleSelection(id));
      pendingCollapse.current = null;
    },
    [consumeClick, setSelection],
  );

  const onCaptureDoubleClick = useCallback(
    (event: MouseEvent<HTMLElement>, id: string) => {
      if (!event.ctrlKey && !event.shiftKey) void openCapture(id);
    },
    [openCapture],
  );

  const onContainerPointerDown = useCallback(
    (event: PointerEvent<HTMLElement>) => {
      if (event.button !== LEFT || event.ctrlKey || event.shiftKey) return;
      // Only the container and its empty canvas: a press inside the open menu (rendered within) keeps the selection.
      const target = event.target as HTMLElement;
      if (target !== event.currentTarget && target.dataset.captureCanvas === undefined) return;
      if (target === event.currentTarget && onScrollBar(event.currentTarget, event.clientX, event.clientY)) return;
      if (latest.current.selection.ids.size > 0) setSelection(emptySelection);
    },
    [setSelection],
  );

  const onKeyDown = useCallback(
    (event: KeyboardEvent<HTMLElement>) => {
      const { selection: current, columns: across } = latest.current;
      const ids = latest.current.orderOf();
      if (event.target !== event.currentTarget || ids.length === 0) return;
      if (event.code === "KeyA" && event.ctrlKey && !event.altKey) {
        event.preventDefault();
        setSelection(selectAllOf(current, ids));
        return;
      }
      if (event.key === "Delete" && !event.shiftKey && !event.ctrlKey && !event.altKey) {
        const targets = deleteKeyTargets(current, ids);
        if (targets) {
          event.preventDefault();
          beginRecycle(targets, undefined, "keyboard");
        }
        return;
      }
      // Alt+Left and its kin are the frame's: neither moved nor swallowed here.
      if (NAVIGATION_KEYS.has(event.key) && hasCommandModifier(event)) return;
      const index = current.primary === null ? -1 : ids.indexOf(current.primary);
      const target = navigationTarget(event.key, index, ids.length, across);
      if (target !== null) {
        event.preventDefault();
        setSelection(singleSelection(ids[target]));
        latest.current.reveal(target);
        return;
      }
      if (NAVIGATION_KEYS.has(event.key)) {
        event.preventDefault();
        return;
      }
      const primaryShown = current.primary !== null && index >= 0;
      if (event.key === "Enter") {
        const [only] = current.ids;
        if (current.ids.size === 1 && ids.includes(only)) {
          event.preventDefault();
          void openCapture(only);
        }
      } else if (event.key === "Escape") {
        if (current.ids.size > 0) {
          event.preventDefault();
          setSelection(emptySelection);
        }
      } else if (event.key === "ContextMenu" || (event.key === "F10" && event.shiftKey)) {
        if (primaryShown) {
          event.preventDefault();
          latest.current.openMenu(ids[index], true);
        }
      }
    },
    [setSelection, beginRecycle, openCapture],
  );

  return useMemo(
    () => ({ orderOf, onCapturePointerDown, onCaptureClick, onCaptureDoubleClick, onContainerPointerDown, onKeyDown }),
    [orderOf, onCapturePointerDown, onCaptureClick, onCaptureDoubleClick, onContainerPointerDown, onKeyDown],
  );
}
