// The page's only access to local storage: a read that fails gives nothing, a write that fails is ignored.

export function readLocalValue(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

const writeListeners = new Set<() => void>();

export function writeLocalValue(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Storage that cannot be written keeps the choice for this page's life only.
  }
  for (const listener of writeListeners) listener();
}

/** Calls `listener` after every write of this page (the browser tells only other pages); gives its removal. */
export function subscribeLocalValues(listener: () => void): () => void {
  writeListeners.add(listener);
  return () => writeListeners.delete(listener);
}
