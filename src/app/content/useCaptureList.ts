// The capture list a view shows, kept between renders so that a change of a few records follows the list before.
import { useState } from "react";
import { nextCaptureList, type CaptureListInput, type CaptureListMemory, type CaptureListResult } from "./captureList";

interface Kept {
  memory: CaptureListMemory;
  /** The chip labels are texts of this language. */
  locale: string;
}

function sameInput(a: CaptureListInput, b: CaptureListInput): boolean {
  return (
    a.view === b.view &&
    a.search === b.search &&
    a.refinement === b.refinement &&
    a.bucket === b.bucket &&
    a.sort === b.sort &&
    a.now === b.now &&
    a.weekStart === b.weekStart &&
    a.largeFileThreshold === b.largeFileThreshold &&
    Object.keys(a.sources).every(
      (name) => a.sources[name as keyof typeof a.sources] === b.sources[name as keyof typeof b.sources],
    )
  );
}

export function useCaptureList(input: CaptureListInput, locale: string): CaptureListResult {
  const [kept, setKept] = useState<Kept | null>(null);
  if (kept && kept.locale === locale && sameInput(kept.memory.input, input)) return kept.memory.result;
  // Derived while rendering, from the list of the render before: React renders again at once with the new list.
  const next = { memory: nextCaptureList(kept?.locale === locale ? kept.memory : null, input), locale };
  setKept(next);
  return next.memory.result;
}
