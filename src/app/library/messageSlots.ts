// The hub's two message slots: the error the dialog host shows (translated with nativeText) and a titled notice.
import { useMemo, useState } from "react";

export interface Notice {
  title: string;
  message: string;
}

export interface Messages {
  errorMessage: string | null;
  notice: Notice | null;
}

/** Filling and clearing the slots; the object never changes identity. */
export interface MessageSlots {
  showError(error: unknown): void;
  showMessage(text: string): void;
  showNotice(title: string, message: string): void;
  clearError(): void;
  clearNotice(): void;
}

export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function useMessageSlots(): { messages: Messages; slots: MessageSlots } {
  const [errorMessage, setErrorMessage] = useState<string | null>(null);
  const [notice, setNotice] = useState<Notice | null>(null);
  const slots = useMemo<MessageSlots>(
    () => ({
      showError: (error) => setErrorMessage(errorText(error)),
      showMessage: setErrorMessage,
      showNotice: (title, message) => setNotice({ title, message }),
      clearError: () => setErrorMessage(null),
      clearNotice: () => setNotice(null),
    }),
    [],
  );
  const messages = useMemo(() => ({ errorMessage, notice }), [errorMessage, notice]);
  return { messages, slots };
}
