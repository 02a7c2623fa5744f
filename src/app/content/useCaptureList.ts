// The capture list a view shows, kept between renders so that a change of a few records follows the list before.
import { useEffect, useState } from "react";
import {
  nextCaptureList,
  prepareSearchKeys,
  sameButRecords,
  type CaptureListInput,
  type CaptureListMemory,
  type CaptureListResult,
} from "./captureList";
import { runWhenIdle } from "./idleWork";

interface Kept {
  memory: CaptureListMemory;
  /** The chip labels are texts of this language. */
  locale: string;
}

function sameInput(a: CaptureListInput, b: CaptureListInput): boolean {
  return a.sources.metadata === b.sources.metadata && sameButRecords(a, b);
}

export function useCaptureList(input: CaptureListInput, locale: string): CaptureListResult {
  const [kept, setKept] = useState<Kept | null>(null);
  // The search keys are made while the page is idle, before the first letter is typed.
  const all = input.sources.all;
  const sort = input.sort;
  useEffect(() => runWhenIdle((hasTime) => prepareSearchKeys(all, sort, hasTime)), [all, sort]);
  if (kept && kept.locale === locale && sameInput(kept.memory.input, input)) return kept.memory.result;
  // Derived while rendering, from the list of the render before: React renders again at once with the new list.
  const next = { memory: nextCaptureList(kept?.locale === locale ? kept.memory : null, input), locale };
  setKept(next);
  return next.memory.result;
}
