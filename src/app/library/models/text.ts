// Text comparison shared by every list of the library: one collator for the whole page.

/** Numeric, base-sensitivity collator of the system's default locale: "2" before "10", case and accents ignored. */
export const nameCollator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

/** Lower-cases for the locale after trimming: the form search queries and searched texts are compared in. */
export function searchForm(text: string | null | undefined): string {
  return (text ?? "").trim().toLocaleLowerCase();
}

/** Code-unit order, the tie-breaker that never depends on the locale. */
export function compareCodeUnits(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}
