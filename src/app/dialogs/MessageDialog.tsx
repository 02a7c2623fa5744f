// A notice with a single OK button.
import { useEffect, useRef } from "react";
import { useI18n } from "../i18n";
import { useFocusRestore } from "./focus";
import { dialogCancel, dialogKeyDown, openModal } from "./Modal";

export interface MessageDialogProps {
  title: string;
  message: string;
  onClose: () => void;
}

export function MessageDialog({ title, message, onClose }: MessageDialogProps) {
  const { t } = useI18n();
  useFocusRestore();
  const dialogRef = useRef<HTMLDialogElement>(null);
  const okRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    openModal(dialogRef.current);
    // A long message scrolls in its own box, so the dialog opens at its title with OK in view.
    okRef.current?.focus({ preventScroll: true });
  }, []);

  return (
    <dialog
      ref={dialogRef}
      className="prompt-dialog message-dialog"
      role="alertdialog"
      aria-labelledby="message-dialog-title"
      aria-describedby="message-dialog-message"
      onKeyDown={(event) => dialogKeyDown(event, onClose)}
      onCancel={(event) => dialogCancel(event, onClose)}
    >
      <h2 id="message-dialog-title" className="dialog-title">
        {title}
      </h2>
      <p id="message-dialog-message" className="dialog-message">
        {message
          .split("\n")
          .filter((line) => line.trim() !== "")
          .map((line, index) => (
            <span key={index} className="dialog-message-line">
              {line}
            </span>
          ))}
      </p>
      <div className="dialog-buttons">
        <button ref={okRef} type="button" className="dialog-button is-primary" onClick={onClose}>
          {t("shell.dialog.ok")}
        </button>
      </div>
    </dialog>
  );
}
