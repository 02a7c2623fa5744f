// Work done in slices while the page is idle, so that a long preparation never holds up a key press or a frame.

// Where the browser has no idle callbacks, each slice runs this long on a timer.
const SLICE_MS = 8;

/**
 * Runs `slice` whenever the page is idle until it answers true (done); it works while its `hasTime` says so. The
 * returned function stops the work.
 */
export function runWhenIdle(slice: (hasTime: () => boolean) => boolean): () => void {
  let stopped = false;
  let cancel = () => {};
  const next = () => {
    if (typeof requestIdleCallback === "function") {
      const handle = requestIdleCallback((deadline) => {
        if (!stopped && !slice(() => deadline.timeRemaining() > 1)) next();
      });
      cancel = () => cancelIdleCallback(handle);
    } else {
      const handle = setTimeout(() => {
        const end = performance.now() + SLICE_MS;
        if (!stopped && !slice(() => performance.now() < end)) next();
      }, 0);
      cancel = () => clearTimeout(handle);
    }
  };
  next();
  return () => {
    stopped = true;
    cancel();
  };
}
