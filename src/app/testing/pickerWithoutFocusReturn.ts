// The folder picker as the page calls it, without giving the focus back afterwards: that return polls for a second
// after the picker closes, past the end of a component test that only looks at what the page asked of the picker.
import { invoke } from "../bridge";
import type { CommandArgs } from "../commands";

export async function openDialogRestoringFocus(options: CommandArgs<"plugin:dialog|open">): Promise<string | null> {
  const chosen = await invoke("plugin:dialog|open", Object.freeze({ ...options }));
  return typeof chosen === "string" ? chosen : null;
}
