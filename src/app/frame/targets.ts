// What a key press lands on: a text field, a dialog, or the frame; shortcuts and guards ask these.

const TEXT_INPUT_TYPES = new Set(["", "text", "search", "url", "email", "password", "number", "tel"]);

export function isEditableTarget(target: EventTarget | null | undefined): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  if (target instanceof HTMLInputElement)
    return TEXT_INPUT_TYPES.has((target.getAttribute("type") ?? "").toLowerCase());
  if (target instanceof HTMLElement && target.isContentEditable) return true;
  return target.closest("[contenteditable=true], [contenteditable='']") !== null;
}

export function isInDialog(target: EventTarget | null | undefined): boolean {
  return target instanceof Element && target.closest("dialog, [role='dialog'], [role='alertdialog']") !== null;
}

/** Ctrl and Alt without the Super key or AltGr (which some keyboards report as Ctrl and Alt), outside fields and dialogs. */
export function isCtrlAltShortcut(event: KeyboardEvent, target: EventTarget | null): boolean {
  return (
    event.ctrlKey &&
    event.altKey &&
    !event.metaKey &&
    !event.getModifierState("AltGraph") &&
    !isEditableTarget(target) &&
    !isInDialog(target)
  );
}

/** Never inside a dialog; elsewhere outside text fields, the search field excepted. */
export function allowsGlobalShortcut(target: EventTarget | null): boolean {
  if (isInDialog(target)) return false;
  if (!isEditableTarget(target)) return true;
  return target instanceof Element && target.matches("[data-search-field]");
}
