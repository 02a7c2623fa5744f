// The live preview at the top of the project and collection editors: the chosen icon and colour with the name.
import { WarningIcon } from "@phosphor-icons/react";
import type { CSSProperties } from "react";
import { AppearanceIcon, appearanceColor } from "../content";
import { useI18n } from "../i18n";
import type { Appearance } from "../library";

export interface EditorPreviewProps {
  appearance: Appearance;
  /** The trimmed name; blank shows the placeholder. */
  name: string;
  placeholder: string;
  line: string;
}

export function EditorPreview({ appearance, name, placeholder, line }: EditorPreviewProps) {
  const { t } = useI18n();
  const shown = name === "" ? placeholder : name;
  return (
    <div
      className="editor-preview"
      role="img"
      aria-label={t("containers.preview", { name: shown })}
      style={{ "--container-color": appearanceColor(appearance.color) } as CSSProperties}
    >
      <span className="container-chip is-preview" aria-hidden="true">
        <AppearanceIcon name={appearance.icon} size={20} weight="fill" />
      </span>
      <span className="editor-preview-text" aria-hidden="true">
        <span className={name === "" ? "editor-preview-name is-placeholder" : "editor-preview-name"}>{shown}</span>
        <span className="editor-preview-line">{line}</span>
      </span>
    </div>
  );
}

/** The name field with its label and the error under it. */
export function NameField({
  id,
  value,
  placeholder,
  error,
  onChange,
}: {
  id: string;
  value: string;
  placeholder: string;
  error: string | null;
  onChange: (value: string) => void;
}) {
  const { t } = useI18n();
  return (
    <div className="editor-field">
      <label htmlFor={id} className="editor-label">
        {t("containers.name")}
      </label>
      <input
        id={id}
        className="dialog-field"
        type="text"
        value={value}
        placeholder={placeholder}
        spellCheck={false}
        autoComplete="off"
        data-autofocus
        aria-invalid={error ? true : undefined}
        aria-describedby={error ? `${id}-error` : undefined}
        onChange={(event) => onChange(event.target.value)}
      />
      {error && (
        <p id={`${id}-error`} className="editor-error" role="alert">
          <WarningIcon size={14} weight="fill" aria-hidden="true" />
          <span>{error}</span>
        </p>
      )}
    </div>
  );
}
