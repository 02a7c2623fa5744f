// Keyed rows that grow in when they appear and stay a moment, shrinking, when they leave.
import { useEffect, useLayoutEffect, useRef, useState } from "react";

export const ENTER_MS = 160;
export const LEAVE_MS = 220;

export type RowPhase = "entering" | "steady" | "leaving";

export interface PhasedRow<T> {
  item: T;
  phase: RowPhase;
}

/**
 * The list with rows that just left kept at their former place (at most at the end) for a moment. Nothing
 * animates until the list has been shown once after the first scan.
 */
export function useLeavingRows<T extends { id: string }>(items: readonly T[], isReady: boolean): PhasedRow<T>[] {
  const previous = useRef<{ items: readonly T[]; ready: boolean }>({ items, ready: false });
  const [entering, setEntering] = useState<ReadonlySet<string>>(new Set());
  const [leaving, setLeaving] = useState<readonly { item: T; at: number }[]>([]);
  // Timers outlive later changes of the list, so every row that left is dropped in time; cleared on unmount.
  const timers = useRef(new Set<number>());
  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach((timer) => window.clearTimeout(timer));
  }, []);
  const later = (action: () => void, ms: number) => {
    const timer = window.setTimeout(() => {
      timers.current.delete(timer);
      action();
    }, ms);
    timers.current.add(timer);
  };

  // Before paint, so a new row never shows at full height first.
  useLayoutEffect(() => {
    const before = previous.current;
    previous.current = { items, ready: isReady };
    if (!before.ready || !isReady || before.items === items) return;
    const now = new Set(items.map((item) => item.id));
    const had = new Set(before.items.map((item) => item.id));
    const added = items.filter((item) => !had.has(item.id)).map((item) => item.id);
    const gone = before.items.map((item, at) => ({ item, at })).filter(({ item }) => !now.has(item.id));
    if (added.length > 0) setEntering(new Set(added));
    setLeaving((current) => [...current.filter(({ item }) => !now.has(item.id)), ...gone]);
    if (added.length > 0) later(() => setEntering(new Set()), ENTER_MS);
    if (gone.length > 0) {
      const goneIds = new Set(gone.map(({ item }) => item.id));
      later(() => setLeaving((current) => current.filter(({ item }) => !goneIds.has(item.id))), LEAVE_MS);
    }
  }, [items, isReady]);

  const rows: PhasedRow<T>[] = items.map((item) => ({ item, phase: entering.has(item.id) ? "entering" : "steady" }));
  const present = new Set(items.map((item) => item.id));
  for (const { item, at } of leaving) {
    if (!present.has(item.id)) rows.splice(Math.min(at, rows.length), 0, { item, phase: "leaving" });
  }
  return rows;
}
