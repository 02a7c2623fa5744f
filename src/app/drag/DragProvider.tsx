// Dragging captures with the mouse, tracked by the page itself (never as browser drag data): onto a project to
// move them, onto a collection to add them, or out of the window to hand their files to another program.
//
// `useDrag()` gives {drag, beginPress, consumeClick}: grids and lists call `beginPress(event, ids)` on pointer down
// and ask `consumeClick()` first in their click handlers. Drop targets carry `data-drop` (`projectDropKey`,
// `collectionDropKey`) and take their look from `dropStateOf(drag, key)`.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { useLibrary } from "../library";
import { DragBadge } from "./DragBadge";
import { dropKeyOf, dropTargetAt, isInvalidDrop, type DropTarget } from "./dropTargets";
import "./drag.css";

export interface DragState {
  ids: readonly string[];
  x: number;
  y: number;
  target: DropTarget | null;
  isInvalid: boolean;
}

export interface PressEvent {
  button: number;
  clientX: number;
  clientY: number;
}

export interface Drag {
  drag: DragState | null;
  beginPress(event: PressEvent, ids: readonly string[]): void;
  consumeClick(): boolean;
}

export const DRAG_THRESHOLD_PX = 6;
const ROOT_CLASS = "is-dragging-captures";

const DragContext = createContext<Drag | null>(null);

/** How a drop target looks during a drag: null when the drag is not over it. */
export function dropStateOf(drag: DragState | null, key: string): "valid" | "invalid" | null {
  if (!drag?.target || dropKeyOf(drag.target) !== key) return null;
  return drag.isInvalid ? "invalid" : "valid";
}

function isOutsideWindow(x: number, y: number): boolean {
  return x < 0 || y < 0 || x >= window.innerWidth || y >= window.innerHeight;
}

export function DragProvider({ children }: { children: ReactNode }) {
  const hub = useLibrary();
  const hubRef = useRef(hub);
  useLayoutEffect(() => {
    hubRef.current = hub;
  });
  const [drag, setDrag] = useState<DragState | null>(null);
  const clickConsumed = useRef(false);
  const endPress = useRef<(() => void) | null>(null);

  const consumeNextClick = useCallback(() => {
    clickConsumed.current = true;
    window.setTimeout(() => {
      clickConsumed.current = false;
    }, 0);
  }, []);

  const beginPress = useCallback(
    (event: PressEvent, ids: readonly string[]) => {
      if (event.button !== 0 || ids.length === 0) return;
      endPress.current?.();
      const startX = event.clientX;
      const startY = event.clientY;
      let begun = false;

      const targetAt = (x: number, y: number) => {
        const { library, captureById } = hubRef.current;
        const target = dropTargetAt(x, y, library.collections);
        return { target, isInvalid: !!target && isInvalidDrop(target, ids, captureById, library.collections) };
      };
      const stop = () => {
        window.removeEventListener("pointermove", onMove);
        window.removeEventListener("pointerup", onUp);
        window.removeEventListener("pointercancel", onCancel);
        window.removeEventListener("keydown", onKey, true);
        if (endPress.current === stop) endPress.current = null;
      };
      const endDrag = () => {
        stop();
        consumeNextClick();
        setDrag(null);
      };
      const onMove = (move: PointerEvent) => {
        if (!begun) {
          if (Math.hypot(move.clientX - startX, move.clientY - startY) < DRAG_THRESHOLD_PX) return;
          begun = true;
        }
        if (isOutsideWindow(move.clientX, move.clientY)) {
          endDrag();
          void hubRef.current.dragOut(ids);
          return;
        }
        setDrag({ ids, x: move.clientX, y: move.clientY, ...targetAt(move.clientX, move.clientY) });
      };
      const onUp = (up: PointerEvent) => {
        if (!begun) {
          stop();
          return;
        }
        endDrag();
        const { target, isInvalid } = targetAt(up.clientX, up.clientY);
        if (!target || isInvalid) return;
        if (target.kind === "project") void hubRef.current.moveCaptures(ids, target.name, "drag");
        else void hubRef.current.addToCollection(target.id, ids, "drag");
      };
      const onCancel = () => {
        if (begun) endDrag();
        else stop();
      };
      const onKey = (key: KeyboardEvent) => {
        if (key.key !== "Escape" || !begun) return;
        key.preventDefault();
        key.stopPropagation();
        endDrag();
      };
      window.addEventListener("pointermove", onMove);
      window.addEventListener("pointerup", onUp);
      window.addEventListener("pointercancel", onCancel);
      window.addEventListener("keydown", onKey, true);
      endPress.current = stop;
    },
    [consumeNextClick],
  );

  useEffect(() => () => endPress.current?.(), []);

  const isDragging = drag !== null;
  useEffect(() => {
    if (!isDragging) return;
    const root = document.documentElement;
    root.classList.add(ROOT_CLASS);
    return () => root.classList.remove(ROOT_CLASS);
  }, [isDragging]);

  const consumeClick = useCallback(() => clickConsumed.current, []);
  const value = useMemo<Drag>(() => ({ drag, beginPress, consumeClick }), [drag, beginPress, consumeClick]);
  return (
    <DragContext.Provider value={value}>
      {children}
      {drag && <DragBadge drag={drag} />}
    </DragContext.Provider>
  );
}

export function useDrag(): Drag {
  const value = useContext(DragContext);
  if (!value) throw new Error("useDrag must be used inside DragProvider");
  return value;
}
