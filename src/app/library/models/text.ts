// Text comparison shared by every list of the library: one collator for the whole page.

/** Numeric, base-sensitivity collator of the system's default locale: "2" before "10", case and accents ignored. */
export const nameCollator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

/**
 * Lower-cased for the locale and composed (NFC): the form searched texts are compared in. Names from some systems
 * and archives arrive decomposed (an "e" and a combining accent), which must still match "é" typed on a keyboard.
 */
export function foldForSearch(text: string): string {
  return text.toLocaleLowerCase().normalize("NFC");
}

/** A search query in the form it is compared in: trimmed and folded; "" matches everything. */
export function searchForm(text: string | null | undefined): string {
  return foldForSearch((text ?? "").trim());
}

/** Code-unit order, the tie-breaker that never depends on the locale. */
export function compareCodeUnits(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}
