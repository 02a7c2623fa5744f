// The views the middle column can show, their keys, the way back from each, and their titles and subtitles.
import { t, tn } from "../i18n";

export const SMART_SECTIONS = ["unorganised", "duplicates", "cleanup", "sources", "rules"] as const;
export type SmartSection = (typeof SMART_SECTIONS)[number];

export type View =
  | { kind: "allCaptures" }
  | { kind: "recents" }
  | { kind: "favorites" }
  | { kind: "screenshots" }
  | { kind: "smart"; section: SmartSection }
  | { kind: "projects" }
  | { kind: "project"; name: string; id?: string }
  | { kind: "collections" }
  | { kind: "collection"; id: string }
  | { kind: "source"; key: string }
  | { kind: "settings" };

/**
 * What the titles, subtitles and the repair of a view need to know of the library; null where it is not known yet
 * (before the first scan, before collections load).
 */
export interface LibraryModels {
  projects: readonly { id: string; name: string }[] | null;
  collections: readonly { id: string; name: string; captureCount?: number }[] | null;
  /** Source groups with their display name and subtitle. */
  sources: readonly { key: string; title: string; subtitle: string }[] | null;
  /** Goes up with every published scan of the Glimbra folder. */
  indexRevision: number;
}

export const NO_MODELS: LibraryModels = { projects: null, collections: null, sources: null, indexRevision: 0 };

export function viewKey(view: View): string {
  switch (view.kind) {
    case "smart":
      return `smart:${view.section}`;
    case "project":
      return `project:${view.id ?? view.name}`;
    case "collection":
      return `collection:${view.id}`;
    case "source":
      return `source:${view.key}`;
    default:
      return view.kind;
  }
}

export function sameView(a: View, b: View): boolean {
  return viewKey(a) === viewKey(b);
}

/** Rebuilds the middle column when it changes; moving between smart tabs keeps the smart panel. */
export function contentKey(view: View): string {
  return view.kind === "smart" ? "smart" : viewKey(view);
}

/** The fixed way back of a detail view. */
export function parentView(view: View): View | null {
  switch (view.kind) {
    case "project":
      return { kind: "projects" };
    case "collection":
      return { kind: "collections" };
    case "source":
      return { kind: "smart", section: "sources" };
    default:
      return null;
  }
}

export function smartSectionTitle(section: SmartSection): string {
  return t(`shell.smart.${section}`);
}

export function viewTitle(view: View, models: LibraryModels = NO_MODELS): string {
  switch (view.kind) {
    case "smart":
      return smartSectionTitle(view.section);
    case "project":
      return view.name;
    case "collection":
      return models.collections?.find((collection) => collection.id === view.id)?.name ?? t("shell.nav.collection");
    case "source":
      return models.sources?.find((source) => source.key === view.key)?.title ?? view.key;
    default:
      return t(`shell.nav.${view.kind}`);
  }
}

export function viewSubtitle(view: View, models: LibraryModels = NO_MODELS): string {
  switch (view.kind) {
    case "smart":
      return t(`shell.subtitle.${view.section}`);
    case "projects":
      return tn("shell.count.projects", models.projects?.length ?? 0);
    case "project":
      return t("shell.subtitle.project", { name: view.name });
    case "collections":
      return tn("shell.count.collections", models.collections?.length ?? 0);
    case "collection": {
      const count = models.collections?.find((collection) => collection.id === view.id)?.captureCount;
      return count === undefined ? "" : tn("shell.count.captures", count);
    }
    case "source":
      return models.sources?.find((source) => source.key === view.key)?.subtitle ?? "";
    case "settings":
      return "";
    default:
      return t(`shell.subtitle.${view.kind}`);
  }
}

/** The screen name usage statistics report for a view. */
export function screenName(view: View): string {
  switch (view.kind) {
    case "allCaptures":
      return "all_captures";
    case "smart":
      return `smart_${view.section}`;
    default:
      return view.kind;
  }
}

/**
 * The view to show instead of one the library no longer backs, or null when it still stands. `revisionAtSet` is the
 * index revision when the view was shown: a project just created is not given up before a newer scan lacks it.
 */
export function repairView(view: View, models: LibraryModels, revisionAtSet: number): View | null {
  switch (view.kind) {
    case "project": {
      if (!models.projects) return null;
      const byId = view.id === undefined ? undefined : models.projects.find((project) => project.id === view.id);
      if (byId) return byId.name === view.name ? null : { kind: "project", name: byId.name, id: byId.id };
      if (models.projects.some((project) => project.name === view.name)) return null;
      return models.indexRevision > revisionAtSet ? { kind: "allCaptures" } : null;
    }
    case "collection":
      if (!models.collections || models.collections.some((collection) => collection.id === view.id)) return null;
      return { kind: "collections" };
    case "source":
      if (!models.sources || models.sources.some((source) => source.key === view.key)) return null;
      return { kind: "smart", section: "sources" };
    default:
      return null;
  }
}
