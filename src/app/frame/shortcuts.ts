// The library window's global shortcuts: the first line that applies wins. Letters go by physical key.
import { allowsGlobalShortcut, isCtrlAltShortcut, isEditableTarget, isInDialog } from "./targets";

export interface ShortcutActions {
  openSettings(): void;
  rescan(): void;
  /** The ids of the current selection. */
  selection(): readonly string[];
  beginRename(id: string): void;
  goBack(): boolean;
  toggleInspector(): void;
  beginNewProject(): void;
  beginNewCollection(ids: readonly string[]): void;
  toggleSidebar(): void;
  /** Focuses the search field and selects its text. */
  focusSearch(): void;
}

/** Not inside a field, a selection list, a dialog or editable content. */
function onFrame(target: EventTarget | null): boolean {
  return !isEditableTarget(target) && !isInDialog(target);
}

export function handleFrameKey(event: KeyboardEvent, actions: ShortcutActions): void {
  const { ctrlKey: ctrl, altKey: alt, shiftKey: shift, metaKey: meta, code, key, target } = event;
  const cancel = () => event.preventDefault();

  if (ctrl && !alt && !shift && !meta && (code === "Comma" || key === ",") && onFrame(target)) {
    cancel();
    actions.openSettings();
  } else if ((key === "F5" && !ctrl && !alt && !shift && !meta) || (ctrl && !alt && !shift && code === "KeyR")) {
    cancel();
    actions.rescan();
  } else if (key === "F2" && !ctrl && !alt && !shift && !meta) {
    const selection = actions.selection();
    if (selection.length !== 1 || !onFrame(target)) return;
    cancel();
    actions.beginRename(selection[0]);
  } else if (alt && !ctrl && !shift && key === "ArrowLeft") {
    if (actions.goBack()) cancel();
  } else if (ctrl && alt && !shift && code === "KeyI") {
    if (!isCtrlAltShortcut(event, target)) return;
    cancel();
    actions.toggleInspector();
  } else if (ctrl && shift && !alt && code === "KeyN") {
    cancel();
    actions.beginNewProject();
  } else if (ctrl && alt && !shift && code === "KeyN") {
    if (!isCtrlAltShortcut(event, target)) return;
    cancel();
    actions.beginNewCollection(actions.selection());
  } else if (ctrl && !alt && !shift && code === "KeyB") {
    cancel();
    actions.toggleSidebar();
  } else if (ctrl && !alt && !shift && code === "KeyF") {
    cancel();
    if (allowsGlobalShortcut(target)) actions.focusSearch();
  }
}
