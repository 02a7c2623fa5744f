// The buttons under a question that destroys something: Cancel, which takes focus, and the danger button.
export interface DangerButtonsProps {
  cancelLabel: string;
  confirmLabel: string;
  disabled?: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}

export function DangerButtons({
  cancelLabel,
  confirmLabel,
  disabled = false,
  onCancel,
  onConfirm,
}: DangerButtonsProps) {
  return (
    <div className="dialog-buttons">
      <button type="button" className="dialog-button" data-autofocus onClick={onCancel}>
        {cancelLabel}
      </button>
      <button type="button" className="dialog-button is-danger" disabled={disabled} onClick={onConfirm}>
        {confirmLabel}
      </button>
    </div>
  );
}
