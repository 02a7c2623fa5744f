// The welcome story's clocks: the page progress spring driven by display frames, the entrance clock, and the
// system's reduced-motion setting followed live.
import { useEffect, useRef, useState } from "react";
import { stepPageSpring, type SpringState } from "./motion";

const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";
export const ENTRANCE_S = 1.6;

export function useReducedMotion(): boolean {
  const [reduced, setReduced] = useState(() => {
    try {
      return window.matchMedia(REDUCED_MOTION).matches;
    } catch {
      return false;
    }
  });
  useEffect(() => {
    let query: MediaQueryList;
    try {
      query = window.matchMedia(REDUCED_MOTION);
    } catch {
      return undefined;
    }
    const follow = (event: MediaQueryListEvent) => setReduced(event.matches);
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, []);
  return reduced;
}

/** The page progress: follows `step` as a spring, or jumps to it with reduced motion. A new step retargets smoothly. */
export function usePageProgress(step: number, reducedMotion: boolean): number {
  const [progress, setProgress] = useState(step);
  const spring = useRef<SpringState>({ position: step, velocity: 0 });

  useEffect(() => {
    if (reducedMotion) {
      spring.current = { position: step, velocity: 0 };
      return undefined;
    }
    let frame = 0;
    let last: number | null = null;
    const tick = (now: number) => {
      const elapsed = last === null ? 0 : (now - last) / 1000;
      last = now;
      const next = stepPageSpring(spring.current, step, elapsed);
      spring.current = next;
      setProgress(next.position);
      if (!next.resting) frame = window.requestAnimationFrame(tick);
    };
    frame = window.requestAnimationFrame(tick);
    return () => window.cancelAnimationFrame(frame);
  }, [step, reducedMotion]);

  return reducedMotion ? step : progress;
}

/** Seconds since the artwork appeared, stopping at 1.6 (at once with reduced motion). */
export function useEntranceClock(reducedMotion: boolean): number {
  const [clock, setClock] = useState(reducedMotion ? ENTRANCE_S : 0);
  const started = useRef<number | null>(null);
  useEffect(() => {
    if (reducedMotion) return undefined;
    let frame = 0;
    const tick = (now: number) => {
      started.current ??= now;
      const seconds = Math.min((now - started.current) / 1000, ENTRANCE_S);
      setClock(seconds);
      if (seconds < ENTRANCE_S) frame = window.requestAnimationFrame(tick);
    };
    frame = window.requestAnimationFrame(tick);
    return () => window.cancelAnimationFrame(frame);
  }, [reducedMotion]);
  return reducedMotion ? ENTRANCE_S : clock;
}
