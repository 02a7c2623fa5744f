// A one-field question; the owner checks the answer and closes the dialog by removing it.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { useI18n } from "../i18n";
import { useFocusRestore } from "./focus";
import { dialogCancel, dialogKeyDown, openModal } from "./Modal";

export interface PromptDialogProps {
  title: string;
  message: string;
  /** The field's accessible name and placeholder. */
  fieldLabel: string;
  confirmTitle: string;
  initialValue?: string;
  /** Gets the text as typed; gives an error text to show, or nothing. */
  onConfirm: (value: string) => Promise<string | null | undefined | void> | string | null | undefined | void;
  onCancel: () => void;
}

export function PromptDialog({
  title,
  message,
  fieldLabel,
  confirmTitle,
  initialValue = "",
  onConfirm,
  onCancel,
}: PromptDialogProps) {
  const { t } = useI18n();
  useFocusRestore();
  const dialogRef = useRef<HTMLDialogElement>(null);
  const fieldRef = useRef<HTMLInputElement>(null);
  const [value, setValue] = useState(initialValue);
  const [error, setError] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  // A second Enter may come before the running mark has rendered.
  const runningRef = useRef(false);

  useEffect(() => {
    openModal(dialogRef.current);
    fieldRef.current?.focus();
    fieldRef.current?.select();
  }, []);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (value.trim() === "" || runningRef.current) return;
    runningRef.current = true;
    setRunning(true);
    let outcome: string | null | undefined | void;
    try {
      outcome = await onConfirm(value);
    } finally {
      runningRef.current = false;
      setRunning(false);
    }
    if (outcome) {
      setError(outcome);
      fieldRef.current?.focus();
    }
  }

  return (
    <dialog
      ref={dialogRef}
      className="prompt-dialog"
      aria-labelledby="prompt-dialog-title"
      onKeyDown={(event) => dialogKeyDown(event, onCancel)}
      onCancel={(event) => dialogCancel(event, onCancel)}
    >
      <form onSubmit={submit}>
        <h2 id="prompt-dialog-title" className="dialog-title">
          {title}
        </h2>
        <p className="dialog-message">{message}</p>
        <input
          ref={fieldRef}
          className="dialog-field"
          type="text"
          value={value}
          placeholder={fieldLabel}
          aria-label={fieldLabel}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? "prompt-dialog-error" : undefined}
          spellCheck={false}
          autoComplete="off"
          onChange={(event) => {
            setValue(event.target.value);
            setError(null);
          }}
        />
        {error && (
          <p id="prompt-dialog-error" className="dialog-error" role="alert">
            {error}
          </p>
        )}
        <div className="dialog-buttons">
          <button type="button" className="dialog-button" onClick={onCancel}>
            {t("shell.dialog.cancel")}
          </button>
          <button type="submit" className="dialog-button is-primary" disabled={value.trim() === "" || running}>
            {confirmTitle}
          </button>
        </div>
      </form>
    </dialog>
  );
}
