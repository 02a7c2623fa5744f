// The capture list a view shows, kept between renders so that a change of a few records follows the list before.
import { useState } from "react";
import {
  nextCaptureList,
  sameButRecords,
  type CaptureListInput,
  type CaptureListMemory,
  type CaptureListResult,
} from "./captureList";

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
  if (kept && kept.locale === locale && sameInput(kept.memory.input, input)) return kept.memory.result;
  // Derived while rendering, from the list of the render before: React renders again at once with the new list.
  const next = { memory: nextCaptureList(kept?.locale === locale ? kept.memory : null, input), locale };
  setKept(next);
  return next.memory.result;
}
