// Arrow keys in radio groups (choice chips, icon and colour pickers, option lists): one row, or a grid.
import type { KeyboardEvent } from "react";
import { hasCommandModifier } from "./modifiers";

function optionsOf(group: HTMLElement): HTMLElement[] {
  return [...group.querySelectorAll<HTMLElement>("[role='radio']")].filter(
    (option) => !option.hasAttribute("disabled") && option.getAttribute("aria-disabled") !== "true",
  );
}

/** The number of leading options on the first option's line. */
function perRow(options: HTMLElement[]): number {
  const top = options[0].getBoundingClientRect().top;
  const other = options.findIndex((option) => option.getBoundingClientRect().top !== top);
  return other < 0 ? options.length : other;
}

/** The key handler for an element with the role "radiogroup". */
export function radioGroupKeys(event: KeyboardEvent<HTMLElement>): void {
  if (hasCommandModifier(event)) return;
  const options = optionsOf(event.currentTarget);
  const index = options.findIndex((option) => option === document.activeElement);
  if (index < 0) return;
  const columns = perRow(options);
  const isGrid = columns > 1 && columns < options.length;
  const last = options.length - 1;
  let target: number;
  switch (event.key) {
    case "ArrowRight":
      target = index === last ? 0 : index + 1;
      break;
    case "ArrowLeft":
      target = index === 0 ? last : index - 1;
      break;
    case "ArrowDown":
      target = isGrid ? Math.min(last, index + columns) : index === last ? 0 : index + 1;
      break;
    case "ArrowUp":
      target = isGrid ? Math.max(0, index - columns) : index === 0 ? last : index - 1;
      break;
    case "Home":
      target = 0;
      break;
    case "End":
      target = last;
      break;
    case "Enter":
    case " ":
      target = index;
      break;
    default:
      return;
  }
  event.preventDefault();
  event.stopPropagation();
  const option = options[target];
  option.focus();
  if (option.getAttribute("aria-checked") !== "true") option.click();
}

/** In the tab order: the checked option, or the first one while none is checked. */
export function radioTabIndex(checked: boolean, first: boolean, anyChecked: boolean): 0 | -1 {
  return checked || (first && !anyChecked) ? 0 : -1;
}
