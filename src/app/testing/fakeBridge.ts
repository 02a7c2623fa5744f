// A stand-in for the program window in component tests: it records every command the page sends, answers each from
// a handler the test gives (a value, a thrown error text, or a promise the test settles when it likes), and
// delivers back-end events to the page the way the window does.

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

/** Answers one command: return a value (or a promise of one); throw to fail it with that text. */
export type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  readonly calls: Call[];
  /** The arguments of every call of one command, in order. */
  sent(cmd: string): Record<string, unknown>[];
  /** Sets how a command is answered. */
  answer(cmd: string, handler: Handler): void;
  /** Makes a command fail with the back end's text. */
  fail(cmd: string, text: string): void;
  /** Holds a command's answers until the test releases them, for checks while a command is in flight. */
  hold(cmd: string): { release(value?: unknown): void; reject(text: string): void; readonly pending: number };
  /** Delivers a back-end event to the page. */
  emit(event: string, payload?: unknown): void;
  uninstall(): void;
}

/** The shell's own calls that every page start makes, answered as an idle window would. */
const WINDOW_DEFAULTS: Record<string, Handler> = {
  "plugin:window|theme": () => "dark",
  "plugin:window|set_theme": () => null,
  "plugin:window|set_background_color": () => null,
  "plugin:window|set_edit_menu_labels": () => null,
  set_appearance: () => null,
};

function envelope(value: unknown): string {
  return JSON.stringify({ ok: true, value: value ?? null });
}

function failure(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  return JSON.stringify({ ok: false, error: text });
}

/**
 * Installs the fake as the page's window transport. A command with no handler fails with the back end's own
 * "Command {name} not found".
 */
export function installFakeBridge(handlers: Record<string, Handler> = {}): FakeBridge {
  const table: Record<string, Handler> = { ...WINDOW_DEFAULTS, ...handlers };
  const calls: Call[] = [];

  const postMessage = async ({ cmd, args }: { cmd: string; args: unknown }): Promise<string> => {
    const record = (args ?? {}) as Record<string, unknown>;
    calls.push({ cmd, args: record });
    const handler = table[cmd];
    if (!handler) return failure(`Command ${cmd} not found`);
    try {
      return envelope(await handler(record));
    } catch (error) {
      return failure(error);
    }
  };
  window.webkit = { messageHandlers: { ipc: { postMessage } } };

  return {
    calls,
    sent: (cmd) => calls.filter((call) => call.cmd === cmd).map((call) => call.args),
    answer(cmd, handler) {
      table[cmd] = handler;
    },
    fail(cmd, text) {
      table[cmd] = () => {
        throw new Error(text);
      };
    },
    hold(cmd) {
      const waiting: { resolve: (value: unknown) => void; reject: (error: Error) => void }[] = [];
      table[cmd] = () => new Promise((resolve, reject) => waiting.push({ resolve, reject }));
      return {
        release: (value) => waiting.shift()?.resolve(value),
        reject: (text) => waiting.shift()?.reject(new Error(text)),
        get pending() {
          return waiting.length;
        },
      };
    },
    emit(event, payload = null) {
      window.__glimbraDeliver?.(JSON.stringify({ event, payload }));
    },
    uninstall() {
      delete window.webkit;
    },
  };
}
