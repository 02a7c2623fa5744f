// The Settings page's building blocks: a titled section with a card of rows and its error line, a row, and a switch.
import { useId, type ReactNode } from "react";
import { AlertLine } from "../pieces";
import { WarningIcon } from "@phosphor-icons/react";

export interface SettingsSectionProps {
  /** Makes the element id "settings-" followed by it. */
  id: string;
  title: string;
  /** The section's last failure, shown under the card. */
  error?: string | null;
  children: ReactNode;
}

export function SettingsSection({ id, title, error, children }: SettingsSectionProps) {
  const titleId = useId();
  return (
    <section id={`settings-${id}`} className="settings-section" aria-labelledby={titleId}>
      <h2 id={titleId} className="settings-section__title">
        {title}
      </h2>
      <div className="settings-card">{children}</div>
      {error && <AlertLine message={error} icon={WarningIcon} />}
    </section>
  );
}

export function SettingsRow({
  label,
  children,
  labelId,
}: {
  label: ReactNode;
  children?: ReactNode;
  labelId?: string;
}) {
  return (
    <div className="settings-row">
      <span id={labelId} className="settings-row__label">
        {label}
      </span>
      <div className="settings-row__value">{children}</div>
    </div>
  );
}

/** A row that holds a note on the left and the section's buttons on the right. */
export function SettingsActions({ note, children }: { note?: ReactNode; children: ReactNode }) {
  return (
    <div className="settings-row settings-actions">
      <p className="settings-actions__note">{note}</p>
      <div className="settings-actions__buttons">{children}</div>
    </div>
  );
}

export interface SwitchRowProps {
  label: string;
  help: string;
  checked: boolean;
  disabled?: boolean;
  onToggle: (next: boolean) => void;
}

export function SwitchRow({ label, help, checked, disabled = false, onToggle }: SwitchRowProps) {
  const labelId = useId();
  const helpId = useId();
  return (
    <div className="settings-row settings-switch-row">
      <div className="settings-switch-row__text">
        <span id={labelId} className="settings-row__label">
          {label}
        </span>
        <span id={helpId} className="settings-switch-row__help">
          {help}
        </span>
      </div>
      <button
        type="button"
        role="switch"
        className="switch"
        aria-checked={checked}
        aria-labelledby={labelId}
        aria-describedby={helpId}
        disabled={disabled}
        onClick={() => onToggle(!checked)}
      >
        <span className="switch__knob" />
      </button>
    </div>
  );
}
