// A side column's width in whole CSS pixels, kept in local storage and held between its bounds.
import { useCallback, useEffect, useState } from "react";
import { readLocalValue, writeLocalValue } from "../i18n";

export function clampWidth(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, Math.round(value)));
}

/** A stored text that is a finite number above 0, held between the bounds; anything else gives the default. */
export function storedWidth(text: string | null, fallback: number, min: number, max: number): number {
  const value = text === null || text.trim() === "" ? NaN : Number(text);
  return Number.isFinite(value) && value > 0 ? clampWidth(value, min, max) : fallback;
}

export function usePersistedWidth(key: string, fallback: number, min: number, max: number) {
  const [width, setStoredWidth] = useState(() => storedWidth(readLocalValue(key), fallback, min, max));
  const setWidth = useCallback((value: number) => setStoredWidth(clampWidth(value, min, max)), [min, max]);
  useEffect(() => writeLocalValue(key, String(width)), [key, width]);
  return { width, setWidth, min, max };
}
