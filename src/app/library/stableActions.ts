// Actions whose identity never changes: each forwards to the latest function given, so readers of the actions
// keep their memo across every change of the state those functions read.
import { useInsertionEffect, useRef, useState } from "react";

export function useStableActions<T extends object>(latest: T): T {
  const ref = useRef(latest);
  // Before any layout effect of the page runs, so no effect ever calls the functions of an older render.
  useInsertionEffect(() => {
    ref.current = latest;
  });
  const [stable] = useState(() => {
    const forwarding: Record<string, unknown> = {};
    for (const name of Object.keys(latest)) {
      forwarding[name] = (...args: unknown[]) =>
        (ref.current as Record<string, (...args: unknown[]) => unknown>)[name](...args);
    }
    return forwarding as T;
  });
  return stable;
}
