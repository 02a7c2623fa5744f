// The page's only door to the back end: commands, events, the shell's own calls and thumbnail addresses.
//
// Three transports, chosen per call from what the page finds around it:
// - "window": inside the program window, commands go through WebKit's script message handler "ipc" (a reply
//   too large for it is fetched from the page's own origin) and events arrive through `window.__glimbraDeliver`;
// - "bridge": served by the program's loopback test bridge (it marks index.html with a meta tag),
//   commands are POSTs to /ipc/<command> and events come from the server-sent stream /events;
// - "none": a plain browser without the program; commands fail with NO_BACK_END and nothing is heard.

import type { CommandArgs, CommandName, CommandReply, EditMenuLabels } from "./commands";

export type Transport = "window" | "bridge" | "none";
export type Theme = "dark" | "light";
export type ThumbSize = "grid" | "inspector";
export type EventHandler<T = unknown> = (payload: T) => void;

/** The error text of a command that runs without the program. */
export const NO_BACK_END = "This needs the Glimbra Pro app.";
/** The error text of a reply that is not a reply envelope. */
export const MALFORMED_REPLY = "The back end sent a reply the page cannot read.";

interface IpcHandler {
  postMessage(message: { cmd: string; args: unknown }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { ipc?: IpcHandler } };
    __glimbraDeliver?: (text: string) => void;
    __glimbraBridge?: { invoke: typeof invoke; listen: typeof listen };
  }
}

function ipcHandler(): IpcHandler | undefined {
  return window.webkit?.messageHandlers?.ipc;
}

export function transport(): Transport {
  if (ipcHandler()) return "window";
  if (document.querySelector('meta[name="glimbra-transport"][content="bridge"]')) return "bridge";
  return "none";
}

/** True when a back end answers: in the program window or behind the test bridge. */
export function hasBackEnd(): boolean {
  return transport() !== "none";
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** Reads a reply envelope: the command's value, or an Error carrying the back end's own text. */
export function decodeReply(text: unknown): unknown {
  return readEnvelope(typeof text === "string" ? parseJson(text) : undefined);
}

function readEnvelope(reply: unknown): unknown {
  if (isRecord(reply)) {
    if (reply.ok === true) return reply.value ?? null;
    if (reply.ok === false && typeof reply.error === "string") throw new Error(reply.error);
  }
  throw new Error(MALFORMED_REPLY);
}

async function invokeBridge(cmd: string, args: unknown): Promise<unknown> {
  const response = await fetch(`/ipc/${encodeURIComponent(cmd)}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
  return decodeReply(await response.text());
}

/** Where the window parks the replies too large for its message channel; each token serves once. */
const PARKED_REPLY_PATH = "/reply/";

/**
 * Fetches the envelope the window parked under `token`, deflated to spare its way into the page; a reply that cannot
 * be had or inflated is one the page cannot read.
 */
async function fetchParkedReply(token: string): Promise<unknown> {
  if (!/^[0-9a-f]+$/.test(token)) throw new Error(MALFORMED_REPLY);
  let text: string;
  try {
    const response = await fetch(PARKED_REPLY_PATH + token, { cache: "no-store" });
    if (!response.ok || !response.body) throw new Error(MALFORMED_REPLY);
    text = await new Response(response.body.pipeThrough(new DecompressionStream("deflate"))).text();
  } catch {
    throw new Error(MALFORMED_REPLY);
  }
  return decodeReply(text);
}

/** A command through the window's message channel: the envelope itself, or where to fetch a large one. */
async function invokeWindow(ipc: IpcHandler, cmd: string, args: unknown): Promise<unknown> {
  const answer = await ipc.postMessage({ cmd, args });
  const reply = typeof answer === "string" ? parseJson(answer) : undefined;
  if (isRecord(reply) && typeof reply.fetch === "string") return fetchParkedReply(reply.fetch);
  return readEnvelope(reply);
}

/** The text of a failed call as the page shows it: the back end's sentence, or whatever was thrown. */
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The arguments of a call: none may be left out when the command requires some. */
type ArgsParameter<N extends CommandName> =
  object extends CommandArgs<N> ? [args?: CommandArgs<N>] : [args: CommandArgs<N>];

/**
 * Runs a back-end command (or a call of the window shell) with the arguments it declares in commands.ts; resolves
 * with its value or rejects with an Error whose message is the back end's text.
 */
export async function invoke<N extends CommandName>(cmd: N, ...[args]: ArgsParameter<N>): Promise<CommandReply<N>> {
  const sent = args ?? {};
  const ipc = ipcHandler();
  if (ipc) return (await invokeWindow(ipc, cmd, sent)) as CommandReply<N>;
  if (transport() === "bridge") return (await invokeBridge(cmd, sent)) as CommandReply<N>;
  throw new Error(NO_BACK_END);
}

const listeners = new Map<string, Set<EventHandler>>();
let eventStream: EventSource | null = null;

function listenerCount(): number {
  let count = 0;
  for (const handlers of listeners.values()) count += handlers.size;
  return count;
}

/** Hands one event, as JSON text {"event", "payload"}, to the listeners of its name. */
function deliver(text: string): void {
  const message = typeof text === "string" ? parseJson(text) : undefined;
  if (!isRecord(message) || typeof message.event !== "string") return;
  const handlers = listeners.get(message.event);
  if (!handlers) return;
  const payload = message.payload ?? null;
  for (const handler of [...handlers]) {
    try {
      handler(payload);
    } catch (error) {
      // One failing listener must not keep the event from the others.
      console.error(error);
    }
  }
}

window.__glimbraDeliver = deliver;

function openEventStream(): void {
  if (eventStream || transport() !== "bridge") return;
  eventStream = new EventSource("/events");
  eventStream.onmessage = (event: MessageEvent<string>) => deliver(event.data);
}

function closeEventStreamWhenUnused(): void {
  if (eventStream && listenerCount() === 0) {
    eventStream.close();
    eventStream = null;
  }
}

/**
 * Calls `handler` with the payload of every back-end event named `event` until the returned
 * function is called. Without a back end nothing is ever delivered.
 */
export function listen<T = unknown>(event: string, handler: EventHandler<T>): () => void {
  if (transport() === "none") return () => {};
  const wrapped: EventHandler = (payload) => handler(payload as T);
  let handlers = listeners.get(event);
  if (!handlers) {
    handlers = new Set();
    listeners.set(event, handlers);
  }
  handlers.add(wrapped);
  openEventStream();
  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    handlers.delete(wrapped);
    if (handlers.size === 0 && listeners.get(event) === handlers) listeners.delete(event);
    closeEventStreamWhenUnused();
  };
}

/** The address of a capture's thumbnail; the `v` part changes whenever the file does, so no stale image is shown. */
export function thumbUrl(id: string, modifiedAt: number, fileSize: number, size: ThumbSize = "grid"): string {
  const path = `${encodeURIComponent(id)}?v=${modifiedAt}-${fileSize}&size=${size}`;
  switch (transport()) {
    case "window":
      return `thumb://localhost/${path}`;
    case "bridge":
      return `/thumb/${path}`;
    case "none":
      return "";
  }
}

const WINDOW = "main";

/** The folder picker; resolves with the chosen folder, or null when the user cancels. */
export function openFolderDialog(options: { title?: string; defaultPath?: string } = {}): Promise<string | null> {
  return invoke("plugin:dialog|open", { directory: true, ...options });
}

/** Shows the item selected in the file manager. */
export function revealItemInDir(path: string): Promise<void> {
  return invoke("plugin:opener|reveal_item_in_dir", { path });
}

/** The window's current theme, which follows the system unless the page forced one. */
export function windowTheme(): Promise<Theme> {
  return invoke("plugin:window|theme", { label: WINDOW });
}

/** Forces the window's theme; null lets it follow the system. */
export function setWindowTheme(value: Theme | null): Promise<void> {
  return invoke("plugin:window|set_theme", { label: WINDOW, value });
}

export function setWindowBackgroundColor(color: string): Promise<void> {
  return invoke("plugin:window|set_background_color", { label: WINDOW, color });
}

/** Words the window's own editing menu (right-click in a text field) in the page's language. */
export function setEditMenuLabels(labels: EditMenuLabels): Promise<void> {
  return invoke("plugin:window|set_edit_menu_labels", { label: WINDOW, labels });
}

export function appVersion(): Promise<string> {
  return invoke("plugin:app|version");
}

/** The event the shell sends with the window's new theme when the system theme changes. */
export const THEME_CHANGED = "theme-changed";

// Browser tests drive the back end through this very module; only a page served by the test bridge offers it.
if (transport() === "bridge") window.__glimbraBridge = { invoke, listen };
