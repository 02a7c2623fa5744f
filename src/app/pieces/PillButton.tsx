// A small rounded button with an icon and a short title ("New").
import { PlusIcon, type Icon } from "@phosphor-icons/react";

export interface PillButtonProps {
  title: string;
  /** Tooltip and accessible name. */
  help: string;
  icon?: Icon;
  /** While its work runs: the button stays focusable, so the focus a keyboard user left on it stays there. */
  isDisabled?: boolean;
  onClick: () => void;
}

export function PillButton({ title, help, icon: PillIcon = PlusIcon, isDisabled = false, onClick }: PillButtonProps) {
  // Not the disabled attribute: the browser takes the focus away from a disabled button, and a second Enter
  // once the work is done would go nowhere.
  return (
    <button
      type="button"
      className="pill-button"
      title={help}
      aria-label={help}
      aria-disabled={isDisabled || undefined}
      onClick={isDisabled ? undefined : onClick}
    >
      <PillIcon size={11} weight="bold" aria-hidden="true" />
      <span>{title}</span>
    </button>
  );
}
