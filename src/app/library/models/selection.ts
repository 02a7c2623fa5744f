// The selection of captures: ids in the order they were picked and the primary one.

export interface Selection {
  readonly ids: ReadonlySet<string>;
  readonly primary: string | null;
}

export const emptySelection: Selection = Object.freeze({ ids: new Set<string>(), primary: null });

export function singleSelection(id: string | null): Selection {
  return id === null ? emptySelection : { ids: new Set([id]), primary: id };
}

function firstOf(ids: ReadonlySet<string>): string | null {
  for (const id of ids) return id;
  return null;
}

export function toggleSelection(selection: Selection, id: string): Selection {
  const ids = new Set(selection.ids);
  if (ids.has(id)) {
    ids.delete(id);
    return { ids, primary: selection.primary === id ? firstOf(ids) : selection.primary };
  }
  ids.add(id);
  return { ids, primary: id };
}

/** Everything between the primary and the id in view order; the primary stays where it was. */
export function rangeSelection(selection: Selection, id: string, order: readonly string[]): Selection {
  const from = selection.primary === null ? -1 : order.indexOf(selection.primary);
  const to = order.indexOf(id);
  if (from < 0 || to < 0) return singleSelection(id);
  const [low, high] = from <= to ? [from, to] : [to, from];
  return { ids: new Set(order.slice(low, high + 1)), primary: selection.primary };
}

export interface ClickModifiers {
  shift?: boolean;
  ctrl?: boolean;
}

export function clickSelection(
  selection: Selection,
  id: string,
  order: readonly string[],
  modifiers: ClickModifiers,
): Selection {
  if (modifiers.shift) return rangeSelection(selection, id, order);
  if (modifiers.ctrl) return toggleSelection(selection, id);
  return singleSelection(id);
}

export function selectAllOf(selection: Selection, order: readonly string[]): Selection {
  if (order.length === 0) return emptySelection;
  const ids = new Set(order);
  return { ids, primary: selection.primary !== null && ids.has(selection.primary) ? selection.primary : order[0] };
}

/** The ids that pass; the very same selection when none was dropped. */
export function pruneSelection(selection: Selection, keep: (id: string) => boolean): Selection {
  let dropped = false;
  const ids = new Set<string>();
  for (const id of selection.ids) {
    if (keep(id)) ids.add(id);
    else dropped = true;
  }
  if (!dropped) return selection;
  const primary = selection.primary !== null && ids.has(selection.primary) ? selection.primary : firstOf(ids);
  return { ids, primary };
}

/** The selected ids in view order. */
export function selectedInOrder(selection: Selection, order: readonly string[]): string[] {
  return order.filter((id) => selection.ids.has(id));
}

/** What a press on a capture drags: the whole selection when it is part of one, else that capture. */
export function dragSetOf(selection: Selection, id: string, order: readonly string[]): string[] {
  if (selection.ids.size > 1 && selection.ids.has(id)) return selectedInOrder(selection, order);
  return [id];
}

/** The captures the Delete key sends to the recycle confirmation; null when nothing is selected. */
export function deleteKeyTargets(selection: Selection, order: readonly string[]): string[] | null {
  const ids = selectedInOrder(selection, order);
  return ids.length > 0 ? ids : null;
}
