// The hub's metadata: the live records (notes as typed), the view of them the lists read, and the edits, published
// at once, written in the background one per capture at a time, and reloaded from the store when a write is refused.
import { useCallback, useMemo, useRef, useState, type MutableRefObject } from "react";
import { hasBackEnd, invoke } from "../bridge";
import { createMetadataSender } from "./metadataSender";
import {
  defaultMetadata,
  favoriteEntries,
  isEmptyMetadata,
  metadataHistory,
  metadataViewOf,
  recordMetadataChange,
  recordMetadataStart,
  sameForLists,
  tagEntries,
  type MetadataEntry,
} from "./models";
import type { CaptureMetadata, MetadataMap, Via } from "./types";

export interface LiveMetadata {
  map: MetadataMap;
  /** Moves when a record changed in place (a notes keystroke), which leaves the map's identity as it was. */
  stamp: number;
}

export interface MetadataActions {
  updateMetadata(id: string, updater: (record: CaptureMetadata) => CaptureMetadata, via?: Via | null): void;
  toggleFavorite(id: string, via?: Via): void;
  setFavorites(ids: readonly string[], value: boolean, via?: Via): void;
  addTag(ids: readonly string[], tag: string): void;
}

export interface MetadataConcern {
  /** The map the lists read: it keeps its identity while only notes change, so typing never re-sorts a list. */
  metadata: MetadataMap;
  live: LiveMetadata;
  reloadMetadata(): Promise<void>;
  removeRecords(ids: readonly string[]): void;
  actions: MetadataActions;
}

function ignore(): void {}

export function useMetadataState(
  alive: MutableRefObject<boolean>,
  showError: (error: unknown) => void,
): MetadataConcern {
  // The state and the ref start on one map: records changed in place before the first load must reach both.
  const [firstMap] = useState<MetadataMap>(() => ({}));
  const [liveMetadata, setLiveMetadata] = useState<MetadataMap>(firstMap);
  const [liveStamp, setLiveStamp] = useState(0);
  const liveRef = useRef<MetadataMap>(firstMap);
  // Which records each published map changed, so the lists and counts follow a star by that one capture.
  const [history] = useState(metadataHistory);

  /** Publishes a map made from the current one by changing `ids`, or, with null, a map loaded anew. */
  const publishMetadata = useCallback(
    (next: MetadataMap, ids: readonly string[] | null) => {
      if (ids === null) recordMetadataStart(history, next);
      else recordMetadataChange(history, liveRef.current, next, ids);
      liveRef.current = next;
      setLiveMetadata(next);
    },
    [history],
  );

  const reloadMetadata = useCallback(async () => {
    const map = await invoke("metadata_all");
    if (alive.current) publishMetadata(map ?? {}, null);
  }, [alive, publishMetadata]);

  const rollback = useCallback(
    (error: unknown) => {
      showError(error);
      reloadMetadata().catch(ignore);
    },
    [showError, reloadMetadata],
  );

  // The sender reads the live records and rolls back only when a save goes out, never while rendering; the hook
  // rules cannot see that the functions handed over are not called at once.
  /* eslint-disable react-hooks/refs */
  const sender = useMemo(
    () =>
      createMetadataSender(
        (id, record, via) => invoke("metadata_set", { id, metadata: record, via }),
        (id) => liveRef.current[id] ?? defaultMetadata,
        rollback,
      ),
    [rollback],
  );
  /* eslint-enable react-hooks/refs */

  const updateMetadata = useCallback(
    (id: string, updater: (record: CaptureMetadata) => CaptureMetadata, via: Via | null = null) => {
      const current = liveRef.current;
      const previous = current[id];
      const record = updater(previous ?? defaultMetadata);
      if (sameForLists(previous ?? defaultMetadata, record)) {
        // Only text that no list shows changed (a notes keystroke, the first one of a new note included): the
        // record is replaced, added or dropped in place, so typing neither copies the library's records nor hands
        // the lists a new map.
        const records = current as Record<string, CaptureMetadata>;
        if (isEmptyMetadata(record)) delete records[id];
        else records[id] = record;
        setLiveStamp((stamp) => stamp + 1);
      } else {
        const next = { ...current };
        if (isEmptyMetadata(record)) delete next[id];
        else next[id] = record;
        publishMetadata(next, [id]);
      }
      if (hasBackEnd()) sender.submit(id, via);
    },
    [publishMetadata, sender],
  );

  const writeMany = useCallback(
    (entries: MetadataEntry[], via: Via | null) => {
      if (entries.length === 0) return;
      const next = { ...liveRef.current };
      for (const [id, record] of entries) {
        if (isEmptyMetadata(record)) delete next[id];
        else next[id] = record;
      }
      const ids = entries.map(([id]) => id);
      publishMetadata(next, ids);
      if (!hasBackEnd()) return;
      invoke("metadata_set_many", { entries, via }).then(() => sender.resendIfBusy(ids), rollback);
    },
    [publishMetadata, rollback, sender],
  );

  const removeRecords = useCallback(
    (ids: readonly string[]) => {
      const live = liveRef.current;
      if (!ids.some((id) => id in live)) return;
      const next = { ...live };
      for (const id of ids) delete next[id];
      publishMetadata(next, ids);
    },
    [publishMetadata],
  );

  // The view is made from the one before it, so records that did not change keep their identity.
  const [viewMemory, setViewMemory] = useState<{ view: MetadataMap; live: MetadataMap | null }>(() => ({
    view: metadataViewOf(null, null, liveMetadata),
    live: liveMetadata,
  }));
  let metadata = viewMemory.view;
  if (viewMemory.live !== liveMetadata) {
    metadata = metadataViewOf(viewMemory.view, viewMemory.live, liveMetadata);
    setViewMemory({ view: metadata, live: liveMetadata });
  }
  const live = useMemo(() => ({ map: liveMetadata, stamp: liveStamp }), [liveMetadata, liveStamp]);

  const actions: MetadataActions = {
    updateMetadata,
    toggleFavorite: (id, via = "menu") =>
      updateMetadata(id, (record) => ({ ...record, isFavorite: !record.isFavorite }), via),
    setFavorites: (ids, value, via = "menu") => writeMany(favoriteEntries(ids, liveRef.current, value), via),
    addTag: (ids, tag) => writeMany(tagEntries(ids, liveRef.current, tag), null),
  };
  return { metadata, live, reloadMetadata, removeRecords, actions };
}
