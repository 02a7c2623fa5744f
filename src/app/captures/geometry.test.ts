import { describe, expect, it } from "vitest";
import { gridLayout, gridRevealTop, listRange, listRevealTop, listSlotCount } from "./geometry";

describe("grid geometry", () => {
  it.each([
    [465, "grid", 1],
    [466, "grid", 2],
    [1000, "grid", 4],
    [1000, "largeGrid", 2],
    [40, "grid", 1],
  ] as const)("%i px in %s mode gives %i columns", (width, mode, columns) => {
    expect(gridLayout(10, { width, height: 500, scrollTop: 0 }, mode).columns).toBe(columns);
  });

  it("sizes cards from the width and keeps two rows beyond each edge", () => {
    const layout = gridLayout(1000, { width: 1000, height: 600, scrollTop: 5000 }, "grid");
    expect(layout.cardWidth).toBe(224.5);
    expect(layout.cardHeight).toBeCloseTo(9 + (208.5 * 11) / 16 + 73, 6);
    expect(layout.canvasHeight).toBeCloseTo(48 + 250 * layout.pitch - 18, 6);
    const firstVisible = Math.floor((5000 - 24) / layout.pitch);
    expect(layout.firstRow).toBe(firstVisible - 2);
    expect(layout.lastRow).toBe(Math.ceil((5600 - 24) / layout.pitch) + 2);
  });

  it("renders nothing before it has a width, and no canvas without captures", () => {
    const unmeasured = gridLayout(50, { width: 0, height: 0, scrollTop: 0 }, "grid");
    expect(unmeasured.lastRow).toBeLessThan(unmeasured.firstRow);
    expect(gridLayout(0, { width: 800, height: 600, scrollTop: 0 }, "grid").canvasHeight).toBe(0);
  });

  it("scrolls a card into view only when it is outside", () => {
    const layout = gridLayout(100, { width: 1000, height: 600, scrollTop: 0 }, "grid");
    expect(gridRevealTop(0, layout, 0, 600)).toBeNull();
    expect(gridRevealTop(0, layout, 300, 600)).toBe(0);
    const row5Top = 24 + 5 * layout.pitch;
    expect(gridRevealTop(20, layout, 0, 600)).toBeCloseTo(row5Top + layout.cardHeight - 600 + 24, 6);
  });
});

describe("list geometry", () => {
  // 600 px show 15 rows (16 when scrolled part-way): 34 slots hold them and eight on either side.
  it.each([
    [0, 0, 600, 0, -1],
    [20, 0, 600, 0, 19],
    [1000, 0, 600, 0, 33],
    [1000, 4000, 600, 92, 125],
    [1000, 4020, 600, 92, 125],
    [100, 3800, 600, 66, 99],
    [1000, 4000, 620, 92, 125],
  ])("%i rows scrolled to %i in %i px render %i to %i", (count, scrollTop, height, first, last) => {
    expect(listRange(count, { width: 800, height, scrollTop })).toEqual({ first, last });
  });

  it.each([0, 1, 39, 40, 600, 620, 2000])("keeps the rows in view and eight beyond each edge in %i px", (height) => {
    for (let scrollTop = 0; scrollTop < 4000; scrollTop += 13) {
      const { first, last } = listRange(5000, { width: 800, height, scrollTop });
      expect(first).toBeLessThanOrEqual(Math.max(0, Math.floor(scrollTop / 40) - 8));
      expect(last).toBeGreaterThanOrEqual(Math.ceil((scrollTop + height) / 40) + 8);
      expect(last - first + 1).toBe(listSlotCount(height));
    }
    expect(listSlotCount(height) % 2).toBe(0);
  });

  it("reveals a row below the sticky header", () => {
    expect(listRevealTop(5, 0, 628)).toBeNull();
    expect(listRevealTop(2, 200, 628)).toBe(80);
    expect(listRevealTop(20, 0, 628)).toBe(20 * 40 + 40 - 600);
  });
});
