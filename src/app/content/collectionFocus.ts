// The collection whose view was shown last, for the collections overview to put the focus back on its card.
let shownCollection: string | null = null;

export function noteShownCollection(id: string): void {
  shownCollection = id;
}

/** The noted collection, once: taking it clears it. */
export function takeShownCollection(): string | null {
  const id = shownCollection;
  shownCollection = null;
  return id;
}
