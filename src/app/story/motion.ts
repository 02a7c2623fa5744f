// The welcome story's motion: the spring the pages follow, the spring the tiles enter with, and the way a tile's pose
// is blended between its three placements.

export interface SpringState {
  position: number;
  velocity: number;
}

/** The page progress follows the step with this spring. */
export const PAGE_SPRING = { period: 0.8, damping: 0.92 } as const;
/** Each tile settles into place with this spring when the story first appears. */
export const ENTRY_SPRING = { period: 0.62, damping: 0.86 } as const;

const LONGEST_FRAME_S = 1 / 30;
const SUB_STEPS = 4;
const REST = 0.0005;

/**
 * Advances the page spring towards `target` by the time since the previous frame (at most 1/30 s), in four equal
 * sub-steps; once both the distance and the speed are below 0.0005 it rests exactly on the target.
 */
export function stepPageSpring(
  state: SpringState,
  target: number,
  elapsed: number,
): SpringState & { resting: boolean } {
  const omega = (2 * Math.PI) / PAGE_SPRING.period;
  const h = Math.min(Math.max(elapsed, 0), LONGEST_FRAME_S) / SUB_STEPS;
  let { position, velocity } = state;
  for (let step = 0; step < SUB_STEPS; step += 1) {
    const acceleration = -(omega * omega) * (position - target) - 2 * PAGE_SPRING.damping * omega * velocity;
    velocity += acceleration * h;
    position += velocity * h;
  }
  if (Math.abs(position - target) < REST && Math.abs(velocity) < REST) {
    return { position: target, velocity: 0, resting: true };
  }
  return { position, velocity, resting: false };
}

/** How far a spring released at time 0 has travelled towards 1 at `t` seconds (0 before it starts). */
export function entryResponse(t: number): number {
  if (t <= 0) return 0;
  const zeta = ENTRY_SPRING.damping;
  const omega = (2 * Math.PI) / ENTRY_SPRING.period;
  const damped = omega * Math.sqrt(1 - zeta * zeta);
  return (
    1 -
    Math.exp(-zeta * omega * t) * (Math.cos(damped * t) + (zeta / Math.sqrt(1 - zeta * zeta)) * Math.sin(damped * t))
  );
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** The segment (0 or 1) a progress lies in and how far along it (0 to 1; exactly 1 at the last page). */
export function segmentOf(progress: number): { index: number; t: number } {
  const p = clamp(progress, 0, 2);
  const index = Math.min(Math.floor(p), 1);
  return { index, t: p - index };
}

/** Blends a value given once per page by the progress. */
export function blendPages(values: readonly [number, number, number], progress: number): number {
  const { index, t } = segmentOf(progress);
  return values[index] + (values[index + 1] - values[index]) * t;
}

export interface Point {
  x: number;
  y: number;
}

/**
 * A point on the path between two placements: a quadratic curve whose control point lies `bow` pixels to the side
 * of the midpoint (a straight line when the bow is 0 or the two points all but coincide).
 */
export function bowedPoint(from: Point, to: Point, bow: number, t: number): Point {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const length = Math.hypot(dx, dy);
  let control = { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 };
  if (length >= 0.001 && bow !== 0) {
    control = { x: control.x + (bow * -dy) / length, y: control.y + (bow * dx) / length };
  }
  const u = 1 - t;
  return {
    x: u * u * from.x + 2 * u * t * control.x + t * t * to.x,
    y: u * u * from.y + 2 * u * t * control.y + t * t * to.y,
  };
}
