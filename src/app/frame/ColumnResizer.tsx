// The separator between a side column and the middle, dragged with the pointer or moved with the arrow keys.
import { useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { hasCommandModifier } from "../dialogs";
import { useI18n } from "../i18n";

export interface ColumnResizerProps {
  /** "start": the sidebar's right edge; "end": the inspector's left edge. */
  edge: "start" | "end";
  width: number;
  setWidth: (width: number) => void;
  min: number;
  max: number;
  label: string;
}

const STEP = 10;
const LARGE_STEP = 50;

/** The width after a key press, or null when the key does not move the separator. */
export function resizedWidth(
  key: string,
  shift: boolean,
  edge: "start" | "end",
  width: number,
  min: number,
  max: number,
): number | null {
  const step = shift ? LARGE_STEP : STEP;
  const grow = edge === "start" ? step : -step;
  switch (key) {
    case "ArrowRight":
      return Math.min(max, Math.max(min, width + grow));
    case "ArrowLeft":
      return Math.min(max, Math.max(min, width - grow));
    case "Home":
      return min;
    case "End":
      return max;
    default:
      return null;
  }
}

export function ColumnResizer({ edge, width, setWidth, min, max, label }: ColumnResizerProps) {
  const { tn } = useI18n();
  const drag = useRef<{ x: number; width: number } | null>(null);
  const [isDragging, setDragging] = useState(false);

  function onPointerDown(event: PointerEvent<HTMLDivElement>) {
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { x: event.clientX, width };
    setDragging(true);
  }

  function onPointerMove(event: PointerEvent<HTMLDivElement>) {
    const start = drag.current;
    if (!start) return;
    const moved = event.clientX - start.x;
    setWidth(start.width + (edge === "start" ? moved : -moved));
  }

  function endDrag() {
    drag.current = null;
    setDragging(false);
  }

  function onKeyDown(event: KeyboardEvent<HTMLDivElement>) {
    if (hasCommandModifier(event)) return;
    const next = resizedWidth(event.key, event.shiftKey, edge, width, min, max);
    if (next === null) return;
    event.preventDefault();
    setWidth(next);
  }

  return (
    <div
      className={`column-resizer is-${edge}${isDragging ? " is-dragging" : ""}`}
      role="separator"
      aria-orientation="vertical"
      aria-label={label}
      aria-valuenow={width}
      aria-valuemin={min}
      aria-valuemax={max}
      aria-valuetext={tn("shell.window.pixelsWide", width)}
      tabIndex={0}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={endDrag}
      onPointerCancel={endDrag}
      onKeyDown={onKeyDown}
    />
  );
}
