// The hub's collections: the stored lists joined with the captures, and creating, editing, deleting and filling
// them.
import { useCallback, useMemo, useState, type MutableRefObject } from "react";
import { hasBackEnd, invoke } from "../bridge";
import { nativeText, t } from "../i18n";
import { errorText } from "./messageSlots";
import { collectionModels, membershipOf, type CollectionModel } from "./models";
import { collectionsWithout } from "./snapshot";
import type { Appearance, Capture, Collection, Via } from "./types";

export interface CollectionActions {
  createCollection(
    name: string,
    appearance: Appearance,
    captureIds: readonly string[],
  ): Promise<{ id: string; name: string } | { error: string }>;
  /** Null when saved, else the translated failure for the editor. */
  updateCollection(id: string, name: string, appearance: Appearance): Promise<string | null>;
  deleteCollection(id: string): Promise<boolean>;
  addToCollection(id: string, captureIds: readonly string[], via?: Via): Promise<void>;
  removeFromCollection(id: string, captureIds: readonly string[], via?: Via): Promise<void>;
  toggleMembership(id: string, captureIds: readonly string[], via?: Via): Promise<void>;
}

export interface CollectionsConcern {
  collections: readonly CollectionModel[];
  collectionsLoaded: boolean;
  reloadCollections(): Promise<void>;
  removeCaptures(removed: ReadonlySet<string>): void;
  actions: CollectionActions;
}

function ignore(): void {}

export function useCollections(
  alive: MutableRefObject<boolean>,
  captureById: ReadonlyMap<string, Capture>,
  showError: (error: unknown) => void,
): CollectionsConcern {
  const [stored, setStored] = useState<readonly Collection[]>([]);
  const [collectionsLoaded, setCollectionsLoaded] = useState(false);

  const reloadCollections = useCallback(async () => {
    const list = await invoke("collections_all");
    if (!alive.current) return;
    setStored(list ?? []);
    setCollectionsLoaded(true);
  }, [alive]);

  const removeCaptures = useCallback(
    (removed: ReadonlySet<string>) => setStored((current) => collectionsWithout(current, removed)),
    [],
  );

  const collections = useMemo(() => collectionModels(stored, captureById), [stored, captureById]);

  const addToCollection = async (id: string, captureIds: readonly string[], via: Via = "menu") => {
    if (captureIds.length === 0 || !hasBackEnd()) return;
    try {
      await invoke("collection_add", { id, captureIds, via });
      reloadCollections().catch(ignore);
    } catch (error) {
      showError(error);
    }
  };

  const removeFromCollection = async (id: string, captureIds: readonly string[], via: Via = "menu") => {
    if (!hasBackEnd()) return;
    try {
      await invoke("collection_remove", { id, captureIds, via });
      reloadCollections().catch(ignore);
    } catch (error) {
      showError(error);
    }
  };

  const actions: CollectionActions = {
    addToCollection,
    removeFromCollection,
    async toggleMembership(id, captureIds, via = "menu") {
      const collection = collections.find((model) => model.id === id);
      if (!collection) return;
      if (membershipOf(captureIds, collection) === "all") await removeFromCollection(id, captureIds, via);
      else await addToCollection(id, captureIds, via);
    },
    async createCollection(name, appearance, captureIds) {
      if (!hasBackEnd()) return { error: t("content.library.createCollectionNeedsApp") };
      let created: Collection;
      try {
        created = await invoke("collection_create", {
          name,
          icon: appearance.icon,
          color: appearance.color,
          withCaptures: captureIds.length > 0,
        });
      } catch (error) {
        return { error: nativeText(errorText(error)) };
      }
      // The collection exists from here on: a failed add is the error dialog's, so the editor closes and a second
      // try does not meet the collection's own name.
      if (captureIds.length > 0) {
        try {
          await invoke("collection_add", { id: created.id, captureIds, via: "menu" });
        } catch (error) {
          showError(error);
        }
      }
      // Read before answering: the editor opens the new collection, and a view of a collection the hub does not
      // know yet is sent back to the overview.
      await reloadCollections().catch(ignore);
      return { id: created.id, name: created.name };
    },
    async updateCollection(id, name, appearance) {
      if (!hasBackEnd()) return t("content.library.editCollectionNeedsApp");
      try {
        await invoke("collection_update", { id, name, icon: appearance.icon, color: appearance.color });
        reloadCollections().catch(ignore);
        return null;
      } catch (error) {
        return nativeText(errorText(error));
      }
    },
    async deleteCollection(id) {
      if (!hasBackEnd()) return false;
      try {
        await invoke("collection_delete", { id });
        reloadCollections().catch(ignore);
        return true;
      } catch (error) {
        showError(error);
        return false;
      }
    },
  };
  return { collections, collectionsLoaded, reloadCollections, removeCaptures, actions };
}
