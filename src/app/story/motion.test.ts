import { describe, expect, it } from "vitest";
import { blendPages, bowedPoint, entryResponse, segmentOf, stepPageSpring, type SpringState } from "./motion";
import {
  CELL_HEIGHT,
  CELL_WIDTH,
  TILES,
  TILE_HEIGHT,
  carouselPlacement,
  carouselTurn,
  cellPlacement,
  tilePose,
} from "./script";

const FRAME = 1 / 60;

/** Runs the page spring frame by frame until it rests; gives the frames it took and the largest overshoot. */
function settle(from: SpringState, target: number, frame = FRAME) {
  let state = { ...from, resting: false };
  let frames = 0;
  let overshoot = 0;
  while (!state.resting && frames < 10_000) {
    state = stepPageSpring(state, target, frame);
    frames += 1;
    overshoot = Math.max(overshoot, (state.position - target) * Math.sign(target - from.position));
  }
  return { state, frames, overshoot };
}

describe("the page spring", () => {
  it("takes one frame of four sub-steps as the equations say", () => {
    const omega = (2 * Math.PI) / 0.8;
    let x = 0;
    let v = 0;
    const h = FRAME / 4;
    for (let i = 0; i < 4; i += 1) {
      v += (-(omega * omega) * (x - 1) - 2 * 0.92 * omega * v) * h;
      x += v * h;
    }
    const next = stepPageSpring({ position: 0, velocity: 0 }, 1, FRAME);
    expect(next.position).toBeCloseTo(x, 12);
    expect(next.velocity).toBeCloseTo(v, 12);
  });

  it.each([
    ["a long frame counts as 1/30 s", 0.5],
    ["a frame of a whole second", 1],
  ])("%s", (_, elapsed) => {
    const long = stepPageSpring({ position: 0, velocity: 0 }, 1, elapsed);
    const capped = stepPageSpring({ position: 0, velocity: 0 }, 1, 1 / 30);
    expect(long).toEqual(capped);
  });

  it.each([
    ["forwards one page", 0, 1],
    ["back one page", 2, 1],
    ["two pages at once", 0, 2],
  ])("settles %s in about a second, barely overshooting, and rests exactly on the page", (_, from, to) => {
    const { state, frames, overshoot } = settle({ position: from, velocity: 0 }, to);
    expect(state).toEqual({ position: to, velocity: 0, resting: true });
    expect(frames).toBeGreaterThan(30);
    expect(frames).toBeLessThan(150);
    expect(overshoot).toBeLessThan(0.01 * Math.abs(to - from) + 0.0005);
  });

  it("retargets in flight without a jump", () => {
    let state: SpringState = { position: 1, velocity: 0 };
    for (let i = 0; i < 10; i += 1) state = stepPageSpring(state, 2, FRAME);
    const before = state.position;
    const after = stepPageSpring(state, 2, FRAME).position;
    expect(after).toBeGreaterThan(before);
    expect(after - before).toBeLessThan(0.1);
  });

  it("stays at rest once resting", () => {
    expect(stepPageSpring({ position: 1, velocity: 0 }, 1, FRAME)).toEqual({ position: 1, velocity: 0, resting: true });
  });
});

describe("the entry spring", () => {
  it.each([
    [-1, 0],
    [0, 0],
    [0.62, 1.005],
    [5, 1],
  ])("at %s s has travelled %s", (t, value) => {
    expect(entryResponse(t)).toBeCloseTo(value, 3);
  });

  it("overshoots a little once, as a damping ratio of 0.86 does", () => {
    const samples = Array.from({ length: 200 }, (_, i) => entryResponse(i / 100));
    const peak = Math.max(...samples);
    expect(peak).toBeGreaterThan(1);
    expect(peak).toBeLessThan(1.01);
    expect(samples[10]).toBeGreaterThan(0.1);
    expect(samples[10]).toBeLessThan(0.5);
  });
});

describe("blending over the pages", () => {
  it.each([
    [-1, 0, 0],
    [0, 0, 0],
    [0.25, 0, 0.25],
    [1, 1, 0],
    [1.5, 1, 0.5],
    [2, 1, 1],
    [7, 1, 1],
  ])("progress %s is segment %s at %s", (progress, index, t) => {
    expect(segmentOf(progress)).toEqual({ index, t });
  });

  it.each([
    [0, 0],
    [0.5, 0.5],
    [1, 1],
    [1.5, 0.5],
    [2, 0],
    [3, 0],
  ])("window opacity (0, 1, 0) at %s is %s", (progress, value) => {
    expect(blendPages([0, 1, 0], progress)).toBeCloseTo(value, 12);
  });
});

describe("bowed paths", () => {
  const from = { x: 0, y: 0 };
  const to = { x: 100, y: 0 };
  it.each([
    ["starts at the first placement", 40, 0, { x: 0, y: 0 }],
    ["ends at the second", 40, 1, { x: 100, y: 0 }],
    ["half way it is half the bow to the side", 40, 0.5, { x: 50, y: 20 }],
    ["a negative bow curves the other way", -40, 0.5, { x: 50, y: -20 }],
    ["no bow runs straight", 0, 0.5, { x: 50, y: 0 }],
  ])("%s", (_, bow, t, point) => {
    const at = bowedPoint(from, to, bow, t);
    expect(at.x).toBeCloseTo(point.x, 9);
    expect(at.y).toBeCloseTo(point.y, 9);
  });

  it("does not bend between two placements that all but coincide", () => {
    expect(bowedPoint({ x: 5, y: 5 }, { x: 5.0001, y: 5 }, 60, 0.5)).toEqual({ x: 5.00005, y: 5 });
  });
});

describe("placements", () => {
  it.each([
    [0, -232.5, 0.875, 0.86, 8],
    [1, -170, 1.025, 0.92, 6],
    [2, -96.25, 1.2, 0.97, 4],
    [3, 0, 1.4875, 1, 0],
    [4, 96.25, 1.2, 0.97, -4],
    [5, 170, 1.025, 0.92, -6],
    [6, 232.5, 0.875, 0.86, -8],
  ])("carousel slot %s stands at x %s, scale %s, opacity %s, turned %s°", (slot, x, scale, opacity, turn) => {
    expect(carouselPlacement(slot)).toEqual({ x, y: 0, rotation: 0, scale, opacity });
    expect(carouselTurn(slot)).toBe(turn);
  });

  it("sizes the grid cells from the window: 75 px high in the tile's proportion", () => {
    expect(CELL_HEIGHT).toBe(75);
    expect(CELL_WIDTH).toBeCloseTo((75 * 236) / 158, 9);
  });

  it.each([
    [0, 0, 4.4873, -5.5],
    [1, 0, 127.5127, -5.5],
    [0, 1, 4.4873, 80.5],
    [1, 1, 127.5127, 80.5],
  ])("cell (%s, %s) is centred at (%s, %s) with the tile scaled to it", (column, row, x, y) => {
    const cell = cellPlacement(column, row);
    expect(cell.x).toBeCloseTo(x, 3);
    expect(cell.y).toBeCloseTo(y, 3);
    expect(cell.scale).toBeCloseTo(75 / TILE_HEIGHT, 9);
  });
});

describe("tile poses", () => {
  // Long after the entrance, when every tile has come to rest.
  const settled = 10;

  it.each([0, 1, 2])("stand on their page-%s placements once the pages are reached", (page) => {
    TILES.forEach((tile, index) => {
      const pose = tilePose(index, page, page, settled, false);
      const placement = tile.pages[page];
      expect(pose.x).toBeCloseTo(placement.x, 6);
      expect(pose.y).toBeCloseTo(placement.y, 6);
      expect(pose.rotation).toBeCloseTo(placement.rotation, 6);
      expect(pose.scale).toBeCloseTo(placement.scale, 6);
      expect(pose.opacity).toBeCloseTo(placement.opacity, 6);
    });
  });

  it.each([
    ["the hero on page 1", 1, 0, 200],
    ["a carousel tile two from the hero", 3, 0, 180],
    ["a tile outside the carousel, behind it", 4, 0, -10],
    ["the deepest tile on page 2", 1, 1, 80],
    ["a half depth on page 3", 8, 2, 5],
  ])("stack %s at %s", (_, index, step, zIndex) => {
    expect(tilePose(index, step, step, settled, false).zIndex).toBe(zIndex);
  });

  it("turn from their carousel turn to the organised turn and flat on page 3", () => {
    expect(tilePose(2, 0, 0, settled, false).turn).toBe(-8);
    expect(tilePose(2, 1, 1, settled, false).turn).toBe(12);
    expect(tilePose(2, 2, 2, settled, false).turn).toBe(0);
  });

  it("enter from their nudge, a little larger and faded, and in place without one", () => {
    const nudged = tilePose(2, 0, 0, 0, false);
    expect(nudged.x).toBeCloseTo(232.5 + 12, 6);
    expect(nudged.scale).toBeCloseTo(0.875 * 1.03, 6);
    expect(nudged.opacity).toBe(0);
    const still = tilePose(4, 0, 0, 0.3, false);
    expect(still.x).toBe(330);
    expect(still.scale).toBe(0.5);
  });

  it("enter one after another, 50 ms apart", () => {
    const first = tilePose(0, 0, 0, 0.1, false).opacity;
    const last = tilePose(8, 0, 0, 0.1, false).opacity;
    expect(first).toBeGreaterThan(0);
    expect(last).toBe(0);
  });

  it("have entered at once with reduced motion", () => {
    expect(tilePose(6, 0, 0, 0, true)).toEqual(tilePose(6, 0, 0, settled, false));
  });
});
