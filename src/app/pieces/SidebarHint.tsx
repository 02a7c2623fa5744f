// A dismissible tip card in the sidebar.
import { LightbulbIcon, XIcon, type Icon } from "@phosphor-icons/react";
import type { ReactNode } from "react";
import { useI18n } from "../i18n";

export interface SidebarHintProps {
  text: string;
  onDismiss: () => void;
  icon?: Icon;
  children?: ReactNode;
}

export function SidebarHint({ text, onDismiss, icon: HintIcon = LightbulbIcon, children }: SidebarHintProps) {
  const { t } = useI18n();
  return (
    <div className="sidebar-hint">
      <HintIcon className="sidebar-hint-icon" size={12} aria-hidden="true" />
      <div className="sidebar-hint-body">
        <p className="sidebar-hint-text">{text}</p>
        {children}
      </div>
      <button
        type="button"
        className="sidebar-hint-dismiss"
        title={t("shell.hint.dismiss")}
        aria-label={t("shell.hint.dismissTip")}
        onClick={onDismiss}
      >
        <XIcon size={12} aria-hidden="true" />
      </button>
    </div>
  );
}
