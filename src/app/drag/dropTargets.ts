// Drop targets: the `data-drop` keys that sidebar rows, cards and list rows carry, and whether a drop would change
// anything.
import type { CollectionModel } from "../library";
import type { Capture } from "../library";

export type DropTarget = { kind: "project"; name: string } | { kind: "collection"; id: string; name: string };

export function projectDropKey(name: string): string {
  return `project:${name}`;
}

export function collectionDropKey(id: string): string {
  return `collection:${id}`;
}

export function dropKeyOf(target: DropTarget): string {
  return target.kind === "project" ? projectDropKey(target.name) : collectionDropKey(target.id);
}

/** Reads a drop key; only the first ":" separates, so a project name may hold more of them. */
export function dropTargetOf(key: string | undefined, collections: readonly CollectionModel[]): DropTarget | null {
  if (!key) return null;
  const colon = key.indexOf(":");
  if (colon < 0) return null;
  const kind = key.slice(0, colon);
  const rest = key.slice(colon + 1);
  if (kind === "project") return { kind: "project", name: rest };
  if (kind === "collection") {
    const model = collections.find((collection) => collection.id === rest);
    return model ? { kind: "collection", id: model.id, name: model.name } : null;
  }
  return null;
}

/** The target under a point: the nearest element there, or above it, that carries a drop key. */
export function dropTargetAt(x: number, y: number, collections: readonly CollectionModel[]): DropTarget | null {
  let element: Element | null = document.elementFromPoint(x, y);
  while (element && !(element instanceof HTMLElement && element.dataset.drop !== undefined)) {
    element = element.parentElement;
  }
  return element instanceof HTMLElement ? dropTargetOf(element.dataset.drop, collections) : null;
}

/** A drop that would change nothing: every capture already in the project, or already in the collection. */
export function isInvalidDrop(
  target: DropTarget,
  ids: readonly string[],
  captureById: ReadonlyMap<string, Capture>,
  collections: readonly CollectionModel[],
): boolean {
  if (target.kind === "project") return ids.every((id) => captureById.get(id)?.projectName === target.name);
  const model = collections.find((collection) => collection.id === target.id);
  if (!model) return false;
  const members = new Set(model.captureIds);
  return ids.every((id) => members.has(id));
}
