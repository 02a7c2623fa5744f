// Arrow keys held with Alt, Ctrl or Meta are the frame's and the system's shortcuts (Alt+Left goes back), never a
// list's or a group's own movement.
interface ModifierState {
  altKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
}

export function hasCommandModifier(event: ModifierState): boolean {
  return event.altKey || event.ctrlKey || event.metaKey;
}
