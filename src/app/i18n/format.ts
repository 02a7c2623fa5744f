// Sizes, relative times and dates in the current language, from the web view's own locale data.
import { formatNumber, formattingLocale, t, tn } from "./runtime";

const BYTE_UNITS = [
  { unit: "TB", size: 1e12, digits: 2 },
  { unit: "GB", size: 1e9, digits: 2 },
  { unit: "MB", size: 1e6, digits: 1 },
  { unit: "KB", size: 1e3, digits: 0 },
] as const;

/** Decimal units (1 KB = 1,000 bytes); the unit is chosen before rounding, so 999,500 bytes read 1,000 KB. */
export function formatBytes(bytes: number): string {
  if (bytes === 0) return t("format.zeroBytes");
  for (const { unit, size, digits } of BYTE_UNITS) {
    if (bytes >= size) return `${formatNumber(bytes / size, { maximumFractionDigits: digits })} ${unit}`;
  }
  return tn("format.bytes", bytes);
}

// Formatters are costly to make and a grid formats every visible card: one of each per formatting locale.
const relativeFormats = new Map<string, Intl.RelativeTimeFormat>();
const dateFormats = new Map<string, Intl.DateTimeFormat>();

function cached<T>(formats: Map<string, T>, key: string, make: () => T): T {
  let format = formats.get(key);
  if (!format) {
    format = make();
    formats.set(key, format);
  }
  return format;
}

function dateFormat(options: Intl.DateTimeFormatOptions, key: string): Intl.DateTimeFormat {
  const tag = formattingLocale();
  return cached(dateFormats, `${tag}|${key}`, () => new Intl.DateTimeFormat(tag, options));
}

const RELATIVE_UNITS: readonly [Intl.RelativeTimeFormatUnit, number][] = [
  ["year", 31_536_000],
  ["month", 2_592_000],
  ["week", 604_800],
  ["day", 86_400],
  ["hour", 3_600],
  ["minute", 60],
];

/**
 * "just now" within a minute either way, else whole units as numbers (1 day ago, never yesterday); always read
 * inside a sentence ("Captured just now", "Updated 2 days ago").
 */
export function formatRelative(time: number, now: number = Date.now()): string {
  const seconds = (now - time) / 1000;
  if (Math.abs(seconds) < 60) return t("format.justNow");
  const tag = formattingLocale();
  const phrases = cached(
    relativeFormats,
    tag,
    () => new Intl.RelativeTimeFormat(tag, { numeric: "always", style: "long" }),
  );
  for (const [unit, length] of RELATIVE_UNITS) {
    const count = Math.trunc(seconds / length);
    if (count !== 0) return phrases.format(-count, unit);
  }
  return t("format.justNow");
}

export function formatDate(time: number): string {
  return dateFormat({ dateStyle: "medium" }, "date").format(time);
}

export function formatDateTime(time: number): string {
  return dateFormat({ dateStyle: "medium", timeStyle: "short" }, "dateTime").format(time);
}
