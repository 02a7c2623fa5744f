// A text field's change reported once it settles: when the field loses focus, or when the capture or the panel goes
// away with a difference still pending, never on every key.
import { useCallback, useEffect, useLayoutEffect, useRef } from "react";

interface Shown {
  captureId: string;
  value: string;
  report: (before: string, after: string) => void;
}

/** Gives `flush`, for the field's blur: reports (last reported, current) when they differ. */
export function useSettledChange(
  captureId: string,
  value: string,
  report: (before: string, after: string) => void,
): () => void {
  const reported = useRef({ captureId, value });
  // What the field shows now, for `flush`; and what the last commit's effects saw, for the clean-up when another
  // capture is shown: by then the field already shows the new capture's value.
  const shown = useRef<Shown>({ captureId, value, report });
  const committed = useRef<Shown>({ captureId, value, report });
  useLayoutEffect(() => {
    shown.current = { captureId, value, report };
  });
  useEffect(() => {
    committed.current = { captureId, value, report };
  });

  const settle = useCallback((now: Shown) => {
    if (reported.current.captureId === now.captureId && reported.current.value !== now.value) {
      now.report(reported.current.value, now.value);
    }
    reported.current = { captureId: now.captureId, value: now.value };
  }, []);

  useEffect(() => {
    reported.current = { captureId, value: committed.current.value };
    return () => settle(committed.current);
  }, [captureId, settle]);

  return useCallback(() => settle(shown.current), [settle]);
}
