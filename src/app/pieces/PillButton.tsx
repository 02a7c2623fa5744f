// A small rounded button with an icon and a short title ("New").
import { PlusIcon, type Icon } from "@phosphor-icons/react";

export interface PillButtonProps {
  title: string;
  /** Tooltip and accessible name. */
  help: string;
  icon?: Icon;
  isDisabled?: boolean;
  onClick: () => void;
}

export function PillButton({ title, help, icon: PillIcon = PlusIcon, isDisabled = false, onClick }: PillButtonProps) {
  return (
    <button
      type="button"
      className="pill-button"
      title={help}
      aria-label={help}
      disabled={isDisabled}
      onClick={onClick}
    >
      <PillIcon size={11} weight="bold" aria-hidden="true" />
      <span>{title}</span>
    </button>
  );
}
