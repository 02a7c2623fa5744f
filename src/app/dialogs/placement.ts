// Where a popup menu goes so that it stays 8 px inside the window.

export interface Point {
  x: number;
  y: number;
}

const MARGIN = 8;

/**
 * A top menu that would pass the right edge ends at the point instead; a submenu flips to the other side of its
 * parent. Past the bottom edge the menu moves up. Never closer than 8 px to the left or top edge.
 */
export function placeMenu(
  at: Point,
  size: { width: number; height: number },
  viewport: { width: number; height: number },
  isSubmenu: boolean,
): Point {
  let { x, y } = at;
  if (x + size.width > viewport.width - MARGIN) x = isSubmenu ? at.x - 2 * size.width : at.x - size.width;
  if (y + size.height > viewport.height - MARGIN) y = viewport.height - MARGIN - size.height;
  return { x: Math.max(MARGIN, x), y: Math.max(MARGIN, y) };
}
