// Browser check that every text a user reads stands out from what is drawn behind it by at least 4.5:1, in both
// themes: the text's colour and each background under it are composed as the page paints them, opacity included.
import { check } from "./harness.mjs";

const THEMES = ["dark", "light"];

/**
 * Runs in the page: each text whose contrast with its background is below `least` in `theme`, with the two colours.
 * Text that is not read is left out: disabled controls, illustrations (`aria-hidden` or `role=img`) and text out of
 * sight. The theme is marked on the root as the theme provider marks it, with every transition held off, and measured
 * and given back within one task, so neither a transition nor the page can mix the two themes.
 */
export function findContrastFaults({ least, theme }) {
  // A constructed style sheet, which the page's content security policy allows where it refuses a style element.
  const still = new CSSStyleSheet();
  still.replaceSync("*, *::before, *::after { transition: none !important; }");
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, still];
  const shown = document.documentElement.getAttribute("data-theme");
  document.documentElement.setAttribute("data-theme", theme);
  try {
    return contrastFaults(least);
  } finally {
    document.documentElement.setAttribute("data-theme", shown);
    document.body.getBoundingClientRect();
    document.adoptedStyleSheets = document.adoptedStyleSheets.filter((sheet) => sheet !== still);
  }

  function contrastFaults(least) {
    const faults = [];
    const styles = new Map();
    const styleOf = (element) => {
      if (!styles.has(element)) styles.set(element, getComputedStyle(element));
      return styles.get(element);
    };

    // Colours the style sheet mixes come back in other spaces (oklab, color(srgb …)): a canvas turns the colour
    // without its alpha into sRGB channels.
    const canvas = document.createElement("canvas").getContext("2d", { willReadFrequently: true });
    /** [r, g, b, a] with channels 0–255 and alpha 0–1, from any form a computed colour takes. */
    const parse = (text) => {
      const plain = /^rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)$/.exec(text);
      if (plain) return [+plain[1], +plain[2], +plain[3], plain[4] === undefined ? 1 : +plain[4]];
      const alpha = /\s*\/\s*([\d.]+)(%?)\s*\)$/.exec(text);
      const opaque = alpha ? `${text.slice(0, alpha.index)})` : text;
      canvas.clearRect(0, 0, 1, 1);
      canvas.fillStyle = "#000";
      canvas.fillStyle = opaque;
      canvas.fillRect(0, 0, 1, 1);
      const [r, g, b] = canvas.getImageData(0, 0, 1, 1).data;
      const a = alpha ? +alpha[1] / (alpha[2] ? 100 : 1) : 1;
      return [r, g, b, a];
    };
    const over = ([r, g, b, a], [br, bg, bb]) => [r * a + br * (1 - a), g * a + bg * (1 - a), b * a + bb * (1 - a)];
    const mix = (below, above, opacity) =>
      above.map((channel, index) => channel * opacity + below[index] * (1 - opacity));
    const luminance = (rgb) => {
      const [r, g, b] = rgb.map((channel) => {
        const c = channel / 255;
        return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const ratio = (one, other) => {
      const [light, dark] = [luminance(one), luminance(other)].sort((x, y) => y - x);
      return (light + 0.05) / (dark + 0.05);
    };
    const hex = (rgb) => `#${rgb.map((c) => Math.round(c).toString(16).padStart(2, "0")).join("")}`;

    /**
     * The colour at the text's place with and without the text, composed down the chain of its boxes from `backdrop`:
     * each box's background over what is below it, its opacity over the whole of its content.
     */
    const compose = (chain, index, backdrop, text) => {
      const style = styleOf(chain[index]);
      let inside = over(parse(style.backgroundColor), backdrop);
      if (index === chain.length - 1) {
        if (text) inside = over(text, inside);
      } else {
        inside = compose(chain, index + 1, inside, text);
      }
      return mix(backdrop, inside, parseFloat(style.opacity));
    };

    /** The lowest contrast of `text` in `element`: under a background image the image may be black or white. */
    const contrastIn = (element, text) => {
      const chain = [];
      for (let box = element; box; box = box.parentElement) chain.unshift(box);
      let start = 0;
      chain.forEach((box, index) => {
        if (styleOf(box).backgroundImage !== "none") start = index;
      });
      const imaged = start > 0 || styleOf(chain[0]).backgroundImage !== "none";
      const backdrops = imaged
        ? [
            [0, 0, 0],
            [255, 255, 255],
          ]
        : [[255, 255, 255]];
      let lowest = null;
      for (const backdrop of backdrops) {
        const before = compose(chain.slice(start), 0, backdrop, null);
        const after = compose(chain.slice(start), 0, backdrop, text);
        const found = ratio(after, before);
        if (!lowest || found < lowest.found) lowest = { found, before, after };
      }
      return lowest;
    };

    const unread = (element) =>
      element.closest(":disabled, [aria-disabled='true'], [aria-hidden='true'], [role='img'], svg, [inert]") !== null;
    const unseen = (element) => {
      if (element.getClientRects().length === 0) return true;
      for (let box = element; box; box = box.parentElement) {
        const style = styleOf(box);
        if (style.visibility === "hidden" || style.display === "none" || style.opacity === "0") return true;
        if (style.clip !== "auto" && style.clip !== "") return true;
      }
      return false;
    };
    const describe = (element, text) => {
      const classes =
        typeof element.className === "string" && element.className
          ? `.${element.className.trim().split(/\s+/).join(".")}`
          : "";
      return `${element.tagName.toLowerCase()}${classes} “${text.trim().slice(0, 50)}”`;
    };
    const seen = new Set();
    const judge = (element, shown, colour) => {
      const { found, before, after } = contrastIn(element, parse(colour));
      if (found >= least) return;
      const entry = `${describe(element, shown)}: ${found.toFixed(2)}:1 (${hex(after)} on ${hex(before)})`;
      if (!seen.has(entry)) faults.push(entry);
      seen.add(entry);
    };

    const dialogs = document.querySelectorAll("dialog[open]");
    const root = dialogs.length > 0 ? dialogs[dialogs.length - 1] : document.body;
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const element = node.parentElement;
      if (!element || !/\S/.test(node.data) || ["SCRIPT", "STYLE", "OPTION", "TEXTAREA"].includes(element.tagName))
        continue;
      if (unread(element) || unseen(element)) continue;
      judge(element, node.data, styleOf(element).color);
    }
    // An empty field's placeholder is the page's own text, and it is read.
    for (const field of root.querySelectorAll("input, textarea")) {
      if (field.value || !field.placeholder || unread(field) || unseen(field)) continue;
      judge(field, field.placeholder, getComputedStyle(field, "::placeholder").color);
    }
    return faults;
  }
}

/** Measures the screen now shown in both themes. */
export async function measureContrast(page, screen) {
  await check(`${screen}: every text reads at 4.5:1 or more in both themes`, async () => {
    const faults = [];
    for (const theme of THEMES) {
      const found = await page.evaluate(findContrastFaults, { least: 4.5, theme });
      for (const fault of found) faults.push(`${theme}: ${fault}`);
    }
    if (faults.length > 0) throw new Error(`${faults.length} texts read below 4.5:1:\n  ${faults.join("\n  ")}`);
  });
}
