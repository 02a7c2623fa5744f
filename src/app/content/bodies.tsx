// The scrolling body every screen of the middle column sits in, and the states it shows when there is no list.
import type { Icon } from "@phosphor-icons/react";
import type { ReactNode } from "react";
import { useI18n } from "../i18n";

/** Keyed by its state, so a new state mounts a fresh body and plays the reveal again. */
export function ContentWorkspace({ state, children }: { state: string; children: ReactNode }) {
  return (
    <div key={state} className="content-workspace" data-body-state={state}>
      {children}
    </div>
  );
}

export interface EmptyStateAction {
  title: string;
  onAction: () => void;
  isDisabled?: boolean;
  help?: string;
}

export interface EmptyStateProps {
  icon: Icon;
  title: string;
  description?: string;
  detail?: ReactNode;
  actions?: readonly EmptyStateAction[];
}

export function EmptyState({ icon: StateIcon, title, description, detail, actions = [] }: EmptyStateProps) {
  return (
    <div className="empty-state">
      <StateIcon className="empty-state-icon" size={40} weight="light" aria-hidden="true" />
      <h2 className="empty-state-title">{title}</h2>
      {description && <p className="empty-state-description">{description}</p>}
      {detail && <div className="empty-state-detail">{detail}</div>}
      {actions.length > 0 && (
        <div className="empty-state-actions">
          {actions.map((action, index) => (
            <button
              key={action.title}
              type="button"
              className={index === 0 ? "dialog-button is-primary" : "dialog-button"}
              title={action.help}
              disabled={action.isDisabled}
              onClick={action.onAction}
            >
              {action.title}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export function Spinner({ label }: { label?: string }) {
  return <span className="spinner" role={label ? "status" : undefined} aria-label={label} />;
}

export function IndexingState() {
  const { t } = useI18n();
  return (
    <div className="body-status" role="status">
      <Spinner />
      <span>{t("content.indexing")}</span>
    </div>
  );
}

export function LookingState({ text }: { text: string }) {
  return (
    <div className="body-status" role="status">
      <Spinner />
      <span>{text}</span>
    </div>
  );
}
