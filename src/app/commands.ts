// The back end's commands as the page may call them: each name with its arguments (key and kind, as the back end
// reads them) and the type of its reply. `invoke` in bridge.ts accepts only these names and these arguments.
//
// The back end's tests write its live command table to tests/golden/commands.json, and commands.test.ts compares
// this map with it: a command or an argument renamed, added or dropped on one side fails the other side's tests.
// Replies the page reads through a checking reader of its own are `unknown` here.
import type {
  Appearance,
  CaptureMetadata,
  Collection,
  DuplicatesState,
  MetadataMap,
  Rule,
  ScreenshotsConnection,
  SnapshotReply,
  Via,
} from "./library/types";
import type { MetadataEntry } from "./library/models/metadata";
import type { ReadinessMode, ReadinessReply } from "./library/models/rules";
import type { StatisticsEvent } from "./statistics/report";

/** How the back end reads an argument; the optional kinds also take null or a missing key. */
export type ArgKind =
  "text" | "optional_text" | "boolean" | "optional_boolean" | "texts" | "record" | "optional_number";
type OptionalKind = "optional_text" | "optional_boolean" | "optional_number";

/** One declared argument: its kind at run time, and the type the page passes at compile time. */
export interface Arg<T, K extends ArgKind = ArgKind> {
  readonly kind: K;
  readonly type?: T;
}

const text = { kind: "text" } as Arg<string, "text">;
const optionalText = { kind: "optional_text" } as Arg<string | null, "optional_text">;
const boolean = { kind: "boolean" } as Arg<boolean, "boolean">;
const optionalBoolean = { kind: "optional_boolean" } as Arg<boolean | null, "optional_boolean">;
const texts = { kind: "texts" } as Arg<readonly string[], "texts">;
const optionalNumber = { kind: "optional_number" } as Arg<number | null, "optional_number">;
/** A text argument, or none, that the page passes from a closed set of its own. */
function optionalTextOf<T extends string>(): Arg<T | null, "optional_text"> {
  return { kind: "optional_text" };
}
/** A structured argument, read on the back end by a strict reader of its own. */
function record<T>(): Arg<T, "record"> {
  return { kind: "record" };
}

type ArgMap = Readonly<Record<string, Arg<unknown>>>;

export interface Command<A extends ArgMap, R> {
  readonly args: A;
  readonly reply?: R;
}

/** Marks a command's reply type. */
function returns<R>(): { readonly reply?: R } {
  return {};
}

/** Declares a command's arguments and, when the page relies on its shape, its reply. */
function command<A extends ArgMap, R = unknown>(args: A, _reply?: { readonly reply?: R }): Command<A, R> {
  return { args };
}

/** The reply of captures_drag_out: whether a drag began, and what to tell the user when not. */
export interface DragOutReply {
  started?: boolean;
  problem?: string | null;
  needsAction?: boolean;
}

/** The entries of the window's own menu for text fields, each with its label in the page's language. */
export type EditMenuLabels = Readonly<
  Record<"cut" | "copy" | "paste" | "pasteAsPlainText" | "selectAll" | "insertEmoji", string>
>;

/** The reply of rules_commit. */
export interface RuleCommitReply {
  applied: number;
  failures: string[];
  failureTitle: string;
}

/** Every command of the back end's command table. */
export const COMMANDS = {
  stores_status: command({}, returns<string[]>()),
  set_appearance: command({ appearance: text }),
  choose_glimbra_folder: command({ path: text, fromSetup: optionalBoolean, screenshots: optionalText }),
  folder_status: command({ path: text }),
  friendly_path: command({ path: text }),
  downloads_folder: command({}),
  user_folder_names: command({}),
  detect_glimbra_folder: command({}),

  library_open: command({}),
  library_snapshot: command({}, returns<SnapshotReply>()),
  library_rescan: command({}),
  library_close: command({}),
  library_status: command({}),

  screenshots_state: command({}, returns<ScreenshotsConnection>()),
  screenshots_open: command({}, returns<ScreenshotsConnection>()),
  screenshots_check: command({ path: text, pendingGlimbra: optionalText }),
  screenshots_connect: command({ path: text, pendingGlimbra: optionalText }),
  screenshots_retry: command({}),
  screenshots_disconnect: command({}),
  screenshots_sync: command({}, returns<{ added: number }>()),
  screenshots_refresh: command({}),
  screenshots_reveal: command({}),
  setup_screenshots: command({}),

  launch_state: command({}),
  complete_product_onboarding: command({}),
  reset_onboarding: command({}),
  update_check: command({}),
  update_status: command({}),
  update_install: command({}),

  metadata_all: command({}, returns<MetadataMap>()),
  metadata_set: command({ id: text, metadata: record<CaptureMetadata>(), via: optionalTextOf<Via>() }),
  metadata_set_many: command({ entries: record<readonly MetadataEntry[]>(), via: optionalTextOf<Via>() }),
  collections_all: command({}, returns<Collection[]>()),
  collection_create: command(
    { name: text, icon: text, color: text, withCaptures: optionalBoolean },
    returns<Collection>(),
  ),
  collection_update: command({ id: text, name: text, icon: text, color: text }),
  collection_delete: command({ id: text }),
  collection_add: command({ id: text, captureIds: texts, via: optionalTextOf<Via>() }),
  collection_remove: command({ id: text, captureIds: texts, via: optionalTextOf<Via>() }),

  capture_move: command({ id: text, project: optionalText, via: optionalTextOf<Via>() }),
  captures_move: command(
    {
      ids: texts,
      project: optionalText,
      via: optionalTextOf<Via>(),
    },
    returns<{ moved: number; failures: string[] }>(),
  ),
  capture_rename: command({ id: text, name: text, via: optionalTextOf<Via>() }),
  captures_recycle: command(
    {
      ids: texts,
      keep: optionalText,
      via: optionalTextOf<Via>(),
    },
    returns<{ recycled: string[]; failures: string[] }>(),
  ),
  capture_open: command({ id: text }),
  capture_reveal: command({ id: text }),
  open_source_url: command({ url: text }),
  captures_drag_out: command({ ids: texts }, returns<DragOutReply | null>()),
  project_create: command(
    {
      name: text,
      icon: text,
      color: text,
      moveCapture: optionalText,
    },
    returns<{ id: string; name: string; moveError?: string | null }>(),
  ),
  project_update: command({ id: text, name: text, icon: text, color: text }),
  project_appearances: command({}, returns<Record<string, Appearance>>()),
  project_delete: command({ id: text, keepCaptures: boolean }, returns<string | null>()),
  project_unmanaged: command({ id: text }, returns<string[] | null>()),
  project_reveal: command({ id: text }),

  rules_all: command({}, returns<Rule[]>()),
  rules_failures: command({}, returns<Record<string, string[]>>()),
  rules_commit: command({ rule: record<Rule>(), clearHistory: boolean }, returns<RuleCommitReply>()),
  rules_disable: command({ id: text }),
  rules_delete: command({ id: text }),
  rules_readiness: command({ rule: record<Rule>(), mode: record<ReadinessMode>() }, returns<ReadinessReply>()),

  duplicates_check: command({ force: boolean }),
  duplicates_state: command({}, returns<DuplicatesState>()),

  thumbnails_clear: command({}),

  analytics_track: command({ event: record<StatisticsEvent>(), count: optionalNumber }),
  analytics_prefs_get: command({}),
  analytics_prefs_set: command({ aggregate: optionalBoolean, usage: optionalBoolean }),
  analytics_notice_seen: command({}),
  analytics_context: command({ context: record<Readonly<Record<string, unknown>>>() }),
  analytics_open_privacy: command({}),
} as const;

/** The window shell's own calls, answered beside the command table (src/shell/calls.cpp). */
export const SHELL_CALLS = {
  // The shell's picker always chooses one item: nothing reads `multiple`.
  "plugin:dialog|open": command(
    {
      directory: optionalBoolean,
      multiple: optionalBoolean,
      title: optionalText,
      defaultPath: optionalText,
      language: optionalText,
    },
    returns<string | null>(),
  ),
  "plugin:opener|reveal_item_in_dir": command({ path: text }, returns<void>()),
  "plugin:window|theme": command({ label: text }, returns<"dark" | "light">()),
  "plugin:window|set_theme": command({ label: text, value: optionalTextOf<"dark" | "light">() }, returns<void>()),
  "plugin:window|set_background_color": command({ label: text, color: text }, returns<void>()),
  "plugin:window|set_edit_menu_labels": command({ label: text, labels: record<EditMenuLabels>() }, returns<void>()),
  "plugin:app|version": command({}, returns<string>()),
} as const;

type Calls = typeof COMMANDS & typeof SHELL_CALLS;
export type CommandName = keyof Calls;

type ArgType<A> = A extends Arg<infer T> ? T : never;
type ArgsOf<A extends ArgMap> = {
  [K in keyof A as A[K] extends Arg<unknown, OptionalKind> ? never : K]: ArgType<A[K]>;
} & {
  [K in keyof A as A[K] extends Arg<unknown, OptionalKind> ? K : never]?: ArgType<A[K]>;
};

/** The arguments of a command as the page passes them. */
export type CommandArgs<N extends CommandName> = ArgsOf<Calls[N]["args"]>;
/** The value a command answers with. */
export type CommandReply<N extends CommandName> = Calls[N] extends Command<ArgMap, infer R> ? R : never;
