// The library's data hub: the only page code that talks to the back end about captures, projects, collections,
// rules, duplicates and the Screenshots source. Screens read and act through `useLibrary`.
//
// Reading: `index` (hasScanned, isScanning, captures, folderBytes, freeBytes, revision, rootPath, rootFriendlyPath,
// failure: the English text when the library could not be opened), `allCaptures` (the Glimbra folder's captures,
// then the connected Screenshots folder's), `captureById`, `library` ({projects, collections, sources} as models),
// `metadata` and `metadataFor(id)` (the view lists read: it keeps its identity while only notes change, so typing
// never re-sorts a list), `selection` and `selectedId`, `screenshots` ({connection, isSyncing, syncResult,
// hasOpened}), `duplicates` and `duplicateGroups`, `collectionsLoaded`, `rules`, `ruleActivity`, `ruleFailures`,
// `errorMessage` and `notice` (shown by the dialog host, the error translated with nativeText), and the dialog
// targets `renameTarget`, `tagTargets`, `recycleTargets`/`recycleKeep`/`recycleVia`, `projectEditor`,
// `deleteTarget`, `collectionEditor`, `deleteCollectionTarget`. `useSelectedCapture()` gives the inspector the
// selected capture with its live record; `useFrameLibrary()` gives the app frame what it needs.
//
// Acting: metadata (`updateMetadata`, `toggleFavorite`, `setFavorites`, `addTag`: optimistic, rolled back to the
// stored records when the back end refuses), captures (`openCapture`, `revealCapture`, `dragOut`, `rescan`,
// `renameCapture`, `moveCapture`, `moveCaptures`, `recycleCaptures`), projects (`createProject`, `updateProject`,
// `deleteProject`, `unmanagedFiles`, `revealProject`), collections (`createCollection`, `updateCollection`,
// `deleteCollection`, `addToCollection`, `removeFromCollection`, `toggleMembership`), Screenshots
// (`connectScreenshots`, `retryScreenshots`, `disconnectScreenshots`, `syncScreenshots`, `refreshScreenshots`,
// `revealScreenshots`), `checkDuplicates`, the selection (`select`, `setSelection`), the dialogs (`begin…`/`end…`)
// and the message slots (`showMessage`, `clearError`, `clearNotice`). `thumbUrl(capture, size)` gives a
// thumbnail's address. Failures either return their translated text to the dialog that asked, or go to the error
// slot; see each member.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { hasBackEnd, invoke, listen, thumbUrl as bridgeThumbUrl, type ThumbSize } from "../bridge";
import { openDialogRestoringFocus } from "../dialogs";
import type { FrameLibrary, LibraryModels } from "../frame";
import { announceLive, duplicatesAnnouncement, nativeText, recycledAnnouncement, t, tn } from "../i18n";
import { createMetadataSender } from "./metadataSender";
import {
  collectionModels,
  defaultMetadata,
  emptySelection,
  favoriteEntries,
  isEmptyMetadata,
  joinDuplicateGroups,
  membershipOf,
  metadataViewOf,
  pruneSelection,
  recycleFailureText,
  sameForLists,
  singleSelection,
  sourceGroups,
  tagEntries,
  type CollectionModel,
  type DuplicateGroup,
  type MetadataEntry,
  type Selection,
  type SourceGroup,
} from "./models";
import { useRuleOperations, type RuleOperations } from "./ruleOperations";
import { runSerially } from "./serialChain";
import {
  collectionsWithout,
  indexFromSnapshot,
  indexWithout,
  initialIndex,
  projectsWithout,
  sortProjects,
  type IndexState,
} from "./snapshot";
import type {
  Appearance,
  Capture,
  CaptureMetadata,
  Collection,
  DuplicatesState,
  MetadataMap,
  Project,
  ProjectRecord,
  Rule,
  ScreenshotsConnection,
  Via,
} from "./types";

const SYNC_RESULT_MS = 4_000;
const ACTION_NEEDED = "Action needed";
const CAPTURE_NOT_FOUND = "Capture not found";

export interface ScreenshotsView {
  connection: ScreenshotsConnection;
  isSyncing: boolean;
  syncResult: string | null;
  hasOpened: boolean;
}

export interface Notice {
  title: string;
  message: string;
}

export type ProjectEditor = { mode: "create"; moveCaptureId?: string } | { mode: "edit"; projectId: string };
export type CollectionEditor = { mode: "create"; captureIds: readonly string[] } | { mode: "edit"; id: string };

export interface LibraryModelsView {
  projects: readonly Project[];
  collections: readonly CollectionModel[];
  sources: readonly SourceGroup[];
}

export interface Library extends RuleOperations {
  index: IndexState;
  library: LibraryModelsView;
  allCaptures: readonly Capture[];
  captureById: ReadonlyMap<string, Capture>;
  metadata: MetadataMap;
  metadataFor(id: string): CaptureMetadata;
  selection: Selection;
  selectedId: string | null;
  screenshots: ScreenshotsView;
  duplicates: DuplicatesState;
  duplicateGroups: readonly DuplicateGroup[];
  collectionsLoaded: boolean;
  rules: readonly Rule[];
  ruleFailures: Readonly<Record<string, readonly string[]>>;
  errorMessage: string | null;
  notice: Notice | null;

  renameTarget: Capture | null;
  tagTargets: readonly string[] | null;
  recycleTargets: readonly Capture[];
  recycleKeep: string | undefined;
  recycleVia: Via;
  projectEditor: ProjectEditor | null;
  deleteTarget: Project | null;
  collectionEditor: CollectionEditor | null;
  deleteCollectionTarget: CollectionModel | null;

  updateMetadata(id: string, updater: (record: CaptureMetadata) => CaptureMetadata, via?: Via | null): void;
  toggleFavorite(id: string, via?: Via): void;
  setFavorites(ids: readonly string[], value: boolean, via?: Via): void;
  addTag(ids: readonly string[], tag: string): void;
  openCapture(id: string): Promise<void>;
  revealCapture(id: string): Promise<void>;
  dragOut(ids: readonly string[]): Promise<void>;
  rescan(): void;
  beginRename(id: string, via?: Via): void;
  endRename(): void;
  /** Null when renamed, else the translated failure for the dialog. */
  renameCapture(id: string, name: string): Promise<string | null>;
  moveCapture(id: string, project: string | null, via?: Via): Promise<void>;
  moveCaptures(ids: readonly string[], project: string | null, via?: Via): Promise<boolean>;
  beginRecycle(ids: readonly string[], keep?: string, via?: Via): void;
  endRecycle(): void;
  recycleCaptures(ids: readonly string[], keep?: string, via?: Via): Promise<boolean>;
  beginAddTag(ids: readonly string[]): void;
  endAddTag(): void;
  select(id: string | null): void;
  setSelection(selection: Selection): void;

  beginNewProject(moveCaptureId?: string): void;
  beginEditProject(projectId: string): void;
  endProjectEditor(): void;
  createProject(
    name: string,
    appearance: Appearance,
    moveCapture: string | null,
  ): Promise<{ name: string; id: string } | { error: string }>;
  updateProject(id: string, name: string, appearance: Appearance): Promise<string | null>;
  beginDeleteProject(id: string): void;
  endDeleteProject(): void;
  deleteProject(id: string, keepCaptures: boolean): Promise<boolean>;
  unmanagedFiles(id: string): Promise<string[]>;
  revealProject(id: string): Promise<void>;

  beginNewCollection(captureIds?: readonly string[]): void;
  beginEditCollection(id: string): void;
  endCollectionEditor(): void;
  createCollection(
    name: string,
    appearance: Appearance,
    captureIds: readonly string[],
  ): Promise<{ id: string; name: string } | { error: string }>;
  updateCollection(id: string, name: string, appearance: Appearance): Promise<string | null>;
  beginDeleteCollection(id: string): void;
  endDeleteCollection(): void;
  deleteCollection(id: string): Promise<boolean>;
  addToCollection(id: string, captureIds: readonly string[], via?: Via): Promise<void>;
  removeFromCollection(id: string, captureIds: readonly string[], via?: Via): Promise<void>;
  toggleMembership(id: string, captureIds: readonly string[], via?: Via): Promise<void>;

  connectScreenshots(): Promise<void>;
  retryScreenshots(): Promise<void>;
  disconnectScreenshots(): Promise<void>;
  syncScreenshots(): Promise<void>;
  refreshScreenshots(): Promise<void>;
  revealScreenshots(): Promise<void>;
  checkDuplicates(force: boolean): Promise<void>;

  showMessage(text: string): void;
  clearError(): void;
  clearNotice(): void;
  thumbUrl(capture: Capture, size?: ThumbSize): string;
}

const LibraryContext = createContext<Library | null>(null);
// Kept apart so that a notes keystroke re-renders only what shows the live record (the inspector), not the lists.
// The stamp moves when a record changed in place (see updateMetadata).
const LiveMetadataContext = createContext<{ map: MetadataMap; stamp: number }>({ map: {}, stamp: 0 });

const EMPTY_DUPLICATES: DuplicatesState = {
  groups: [],
  isChecking: false,
  hasChecked: false,
  stats: { captures: 0, candidates: 0, hashed: 0, fromCache: 0, onlineOnly: 0, unreadable: 0, millis: 0 },
};

const INITIAL_SCREENSHOTS: ScreenshotsView = {
  connection: { status: "notConnected", suggestedPath: null },
  isSyncing: false,
  syncResult: null,
  hasOpened: false,
};

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function withScreenshotsSource(connection: ScreenshotsConnection): ScreenshotsConnection {
  if (connection.status !== "connected") return connection;
  return { ...connection, captures: connection.captures.map((capture) => ({ ...capture, source: "screenshots" })) };
}

function ignore(): void {}

export interface LibraryProviderProps {
  children: ReactNode;
  /** Called when the back end reports the Glimbra folder gone; the session checks the folder again. */
  onUnavailable?: () => void;
}

/** Mount one per Glimbra folder, keyed by its path: another folder gets a fresh provider with fresh state. */
export function LibraryProvider({ children, onUnavailable }: LibraryProviderProps) {
  const [index, setIndex] = useState<IndexState>(initialIndex);
  const [projectRecords, setProjectRecords] = useState<readonly ProjectRecord[]>([]);
  const [appearances, setAppearances] = useState<Readonly<Record<string, Appearance>>>({});
  const [liveMetadata, setLiveMetadata] = useState<MetadataMap>({});
  const [liveStamp, setLiveStamp] = useState(0);
  const [selection, setSelectionState] = useState<Selection>(emptySelection);
  const [storedCollections, setStoredCollections] = useState<readonly Collection[]>([]);
  const [collectionsLoaded, setCollectionsLoaded] = useState(false);
  const [screenshots, setScreenshots] = useState<ScreenshotsView>(INITIAL_SCREENSHOTS);
  const [duplicates, setDuplicates] = useState<DuplicatesState>(EMPTY_DUPLICATES);
  const [rules, setRules] = useState<readonly Rule[]>([]);
  const [ruleFailures, setRuleFailures] = useState<Readonly<Record<string, readonly string[]>>>({});
  const [errorMessage, setErrorMessage] = useState<string | null>(null);
  const [notice, setNotice] = useState<Notice | null>(null);
  const [rename, setRename] = useState<{ id: string; via: Via } | null>(null);
  const [tagTargets, setTagTargets] = useState<readonly string[] | null>(null);
  const [recycle, setRecycle] = useState<{ ids: readonly string[]; keep?: string; via: Via }>({ ids: [], via: "menu" });
  const [projectEditor, setProjectEditor] = useState<ProjectEditor | null>(null);
  const [deleteProjectId, setDeleteProjectId] = useState<string | null>(null);
  const [collectionEditor, setCollectionEditor] = useState<CollectionEditor | null>(null);
  const [deleteCollectionId, setDeleteCollectionId] = useState<string | null>(null);

  // What operations read synchronously: the state of this moment, not of the last render.
  const alive = useRef(false);
  const liveRef = useRef<MetadataMap>({});
  const indexRef = useRef(index);
  indexRef.current = index;
  const screenshotsRef = useRef(screenshots);
  screenshotsRef.current = screenshots;
  const projectsRef = useRef(projectRecords);
  projectsRef.current = projectRecords;
  const unavailableRef = useRef(onUnavailable);
  unavailableRef.current = onUnavailable;
  const syncTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const refreshState = useRef({ running: false, again: false, announced: false });
  const duplicatesChecking = useRef<boolean | null>(null);

  const publishMetadata = useCallback((next: MetadataMap) => {
    liveRef.current = next;
    setLiveMetadata(next);
  }, []);

  const reloadMetadata = useCallback(async () => {
    const map = await invoke("metadata_all");
    if (alive.current) publishMetadata(map ?? {});
  }, [publishMetadata]);
  const reloadAppearances = useCallback(async () => {
    const map = await invoke("project_appearances");
    if (alive.current) setAppearances(map ?? {});
  }, []);
  const reloadCollections = useCallback(async () => {
    const list = await invoke("collections_all");
    if (!alive.current) return;
    setStoredCollections(list ?? []);
    setCollectionsLoaded(true);
  }, []);
  const reloadRules = useCallback(async () => {
    const list = await invoke("rules_all");
    if (alive.current) setRules(list ?? []);
  }, []);

  const reloadDuplicates = useCallback(async () => {
    const state = await invoke("duplicates_state");
    if (!alive.current || !state) return;
    if (duplicatesChecking.current === true && !state.isChecking) {
      announceLive(duplicatesAnnouncement(state.groups.length));
    }
    duplicatesChecking.current = state.isChecking;
    setDuplicates(state);
  }, []);

  const showError = useCallback((error: unknown) => setErrorMessage(errorText(error)), []);

  const rollback = useCallback(
    (error: unknown) => {
      showError(error);
      reloadMetadata().catch(ignore);
    },
    [showError, reloadMetadata],
  );

  const sender = useMemo(
    () =>
      createMetadataSender(
        (id, record, via) => invoke("metadata_set", { id, metadata: record, via }),
        (id) => liveRef.current[id] ?? defaultMetadata,
        rollback,
      ),
    [rollback],
  );

  const refreshSnapshot = useCallback(async () => {
    const state = refreshState.current;
    if (state.running) {
      state.again = true;
      return;
    }
    state.running = true;
    try {
      do {
        state.again = false;
        try {
          const reply = await invoke("library_snapshot");
          if (!alive.current) return;
          const next = reply ? indexFromSnapshot(indexRef.current, reply) : null;
          if (next && reply.result) {
            if (!state.announced) {
              state.announced = true;
              announceLive(tn("content.library.indexed", next.captures.length));
            }
            indexRef.current = next;
            setIndex(next);
            setProjectRecords(sortProjects(reply.result.projects ?? []));
          }
        } catch {
          // A refresh that fails leaves the last snapshot; the next change asks again.
        }
      } while (state.again && alive.current);
    } finally {
      state.running = false;
    }
  }, []);

  const applyScreenshots = useCallback((state: ScreenshotsConnection) => {
    if (!alive.current || !state) return;
    const connection = withScreenshotsSource(state);
    const previous = screenshotsRef.current.connection;
    if (previous.status === "connected" && connection.status === "needsReconnect") {
      announceLive(t("content.reconnect.title"));
    }
    const next = { ...screenshotsRef.current, connection, hasOpened: true };
    screenshotsRef.current = next;
    setScreenshots(next);
  }, []);

  const setSyncing = useCallback((isSyncing: boolean, syncResult?: string | null) => {
    const next = {
      ...screenshotsRef.current,
      isSyncing,
      syncResult: syncResult === undefined ? screenshotsRef.current.syncResult : syncResult,
    };
    screenshotsRef.current = next;
    setScreenshots(next);
  }, []);

  // Mounting: listen, load the side stores, open the library, then the Screenshots source. A failed step ends the
  // chain; its text goes to the error slot and, when the library was not opened, to the index so no screen waits
  // for ever.
  useEffect(() => {
    alive.current = true;
    if (!hasBackEnd())
      return () => {
        alive.current = false;
      };
    const stops = [
      listen<boolean>("library-scanning", (scanning) => {
        if (!alive.current) return;
        const next = { ...indexRef.current, isScanning: scanning === true };
        indexRef.current = next;
        setIndex(next);
      }),
      listen("library-changed", () => {
        if (alive.current) void refreshSnapshot();
      }),
      listen("library-unavailable", () => {
        if (alive.current) unavailableRef.current?.();
      }),
      listen<boolean>("screenshots-scanning", (scanning) => {
        if (alive.current) setSyncing(scanning === true);
      }),
      listen("screenshots-changed", () => {
        if (!alive.current) return;
        invoke("screenshots_state").then(applyScreenshots, ignore);
      }),
      listen("duplicates-changed", () => {
        if (alive.current) reloadDuplicates().catch(ignore);
      }),
      listen("rules-applied", () => {
        if (!alive.current) return;
        reloadRules().catch(ignore);
        reloadMetadata().catch(ignore);
        reloadCollections().catch(ignore);
      }),
      // A run brought a rule's project in step with a folder renamed on disk.
      listen("rules-changed", () => {
        if (alive.current) reloadRules().catch(ignore);
      }),
      listen<{ title?: string; message?: string }>("rules-failed", (payload) => {
        if (!alive.current || !payload) return;
        const message = payload.message ?? "";
        if (payload.title === ACTION_NEEDED) setNotice({ title: ACTION_NEEDED, message });
        else setErrorMessage(message);
      }),
      listen<Record<string, string[]>>("rule-failures", (payload) => {
        if (alive.current) setRuleFailures(payload ?? {});
      }),
      listen("stores-recovered", () => {
        if (!alive.current) return;
        reloadMetadata().catch(ignore);
        reloadCollections().catch(ignore);
        reloadRules().catch(ignore);
        reloadAppearances().catch(ignore);
      }),
    ];

    const chain = async () => {
      await reloadMetadata();
      await reloadAppearances();
      await reloadCollections();
      await reloadRules();
      const failures = await invoke("rules_failures");
      if (alive.current) setRuleFailures(failures ?? {});
      const problems = await invoke("stores_status");
      if (alive.current && problems && problems.length > 0) {
        setErrorMessage(problems.map((problem) => nativeText(problem)).join("\n\n"));
      }
      if (!alive.current) return;
      await runSerially(() => invoke("library_open"));
      opened = true;
      if (!alive.current) return;
      void refreshSnapshot();
      applyScreenshots(await invoke("screenshots_open"));
    };
    let opened = false;
    chain().catch((error: unknown) => {
      if (!alive.current) return;
      const failure = errorText(error);
      setErrorMessage(failure);
      // The library was never opened: its screens show why instead of waiting for a scan that never comes.
      if (!opened) {
        const next = { ...indexRef.current, failure };
        indexRef.current = next;
        setIndex(next);
      }
    });

    return () => {
      alive.current = false;
      for (const stop of stops) stop();
      runSerially(() => invoke("library_close")).catch(ignore);
      if (syncTimer.current !== null) clearTimeout(syncTimer.current);
    };
  }, [
    refreshSnapshot,
    applyScreenshots,
    setSyncing,
    reloadMetadata,
    reloadAppearances,
    reloadCollections,
    reloadRules,
    reloadDuplicates,
  ]);

  const allCaptures = useMemo<readonly Capture[]>(() => {
    const connection = screenshots.connection;
    if (connection.status !== "connected" || connection.captures.length === 0) return index.captures;
    return [...index.captures, ...connection.captures];
  }, [index.captures, screenshots.connection]);

  const captureById = useMemo(() => {
    const map = new Map<string, Capture>();
    for (const capture of allCaptures) map.set(capture.id, capture);
    return map;
  }, [allCaptures]);

  useEffect(() => {
    if (!index.hasScanned) return;
    setSelectionState((current) => pruneSelection(current, (id) => captureById.has(id)));
  }, [captureById, index.hasScanned]);

  const viewMemory = useRef<{ view: MetadataMap | null; live: MetadataMap | null }>({ view: null, live: null });
  const metadata = useMemo(() => {
    const view = metadataViewOf(viewMemory.current.view, viewMemory.current.live, liveMetadata);
    viewMemory.current = { view, live: liveMetadata };
    return view;
  }, [liveMetadata]);

  const projects = useMemo<readonly Project[]>(
    () =>
      projectRecords.map((record) =>
        appearances[record.id] ? { ...record, appearance: appearances[record.id] } : record,
      ),
    [projectRecords, appearances],
  );
  const collections = useMemo(() => collectionModels(storedCollections, captureById), [storedCollections, captureById]);
  const collectionsRef = useRef(collections);
  collectionsRef.current = collections;
  const sources = useMemo(() => sourceGroups(allCaptures, metadata), [allCaptures, metadata]);
  const library = useMemo(() => ({ projects, collections, sources }), [projects, collections, sources]);
  const duplicateGroups = useMemo(
    () => joinDuplicateGroups(duplicates.groups, captureById),
    [duplicates.groups, captureById],
  );
  const captureByIdRef = useRef(captureById);
  captureByIdRef.current = captureById;

  // Metadata: published at once, written in the background, reloaded from the store when a write is refused.
  const updateMetadata = useCallback(
    (id: string, updater: (record: CaptureMetadata) => CaptureMetadata, via: Via | null = null) => {
      const current = liveRef.current;
      const previous = current[id];
      const record = updater(previous ?? defaultMetadata);
      if (previous && !isEmptyMetadata(record) && sameForLists(previous, record)) {
        // Only text that no list shows changed (a notes keystroke): the record is replaced in place, so typing
        // neither copies the library's records nor hands the lists a new map to sort.
        (current as Record<string, CaptureMetadata>)[id] = record;
        setLiveStamp((stamp) => stamp + 1);
      } else {
        const next = { ...current };
        if (isEmptyMetadata(record)) delete next[id];
        else next[id] = record;
        publishMetadata(next);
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
      publishMetadata(next);
      if (!hasBackEnd()) return;
      const ids = entries.map(([id]) => id);
      invoke("metadata_set_many", { entries, via }).then(() => sender.resendIfBusy(ids), rollback);
    },
    [publishMetadata, rollback, sender],
  );

  const toggleFavorite = useCallback(
    (id: string, via: Via = "menu") =>
      updateMetadata(id, (record) => ({ ...record, isFavorite: !record.isFavorite }), via),
    [updateMetadata],
  );
  const setFavorites = useCallback(
    (ids: readonly string[], value: boolean, via: Via = "menu") =>
      writeMany(favoriteEntries(ids, liveRef.current, value), via),
    [writeMany],
  );
  const addTag = useCallback(
    (ids: readonly string[], tag: string) => writeMany(tagEntries(ids, liveRef.current, tag), null),
    [writeMany],
  );

  // Recycled captures leave every list at once, before the next scan says so.
  const removeRecycled = useCallback(
    (ids: readonly string[]) => {
      if (ids.length === 0) return;
      const removed = new Set(ids);
      const recycled = ids
        .map((id) => captureByIdRef.current.get(id))
        .filter((capture): capture is Capture => !!capture);
      const nextIndex = indexWithout(indexRef.current, removed);
      indexRef.current = nextIndex;
      setIndex(nextIndex);
      setProjectRecords((current) => projectsWithout(current, recycled));
      setStoredCollections((current) => collectionsWithout(current, removed));
      const live = liveRef.current;
      if (ids.some((id) => id in live)) {
        const next = { ...live };
        for (const id of ids) delete next[id];
        publishMetadata(next);
      }
      setSelectionState((current) => pruneSelection(current, (id) => !removed.has(id)));
      const connection = screenshotsRef.current.connection;
      if (connection.status === "connected" && connection.captures.some((capture) => removed.has(capture.id))) {
        applyScreenshots({
          ...connection,
          captures: connection.captures.filter((capture) => !removed.has(capture.id)),
        });
      }
    },
    [publishMetadata, applyScreenshots],
  );

  const openCapture = useCallback(
    async (id: string) => {
      if (!hasBackEnd()) return;
      try {
        await invoke("capture_open", { id });
        updateMetadata(id, (record) => ({ ...record, lastViewedAt: Date.now() }), null);
      } catch (error) {
        setNotice({ title: CAPTURE_NOT_FOUND, message: errorText(error) });
      }
    },
    [updateMetadata],
  );

  const revealCapture = useCallback(async (id: string) => {
    if (!hasBackEnd()) return;
    try {
      await invoke("capture_reveal", { id });
    } catch (error) {
      setNotice({ title: CAPTURE_NOT_FOUND, message: errorText(error) });
    }
  }, []);

  const dragOut = useCallback(
    async (ids: readonly string[]) => {
      if (ids.length === 0 || !hasBackEnd()) return;
      try {
        const reply = await invoke("captures_drag_out", { ids });
        if (reply?.problem) {
          setNotice({ title: reply.needsAction ? ACTION_NEEDED : CAPTURE_NOT_FOUND, message: reply.problem });
        }
      } catch (error) {
        showError(error);
      }
    },
    [showError],
  );

  const rescan = useCallback(() => {
    if (hasBackEnd()) invoke("library_rescan").catch(ignore);
  }, []);

  const renameCapture = useCallback(
    async (id: string, name: string): Promise<string | null> => {
      if (!hasBackEnd()) return t("content.library.renameNeedsApp");
      try {
        await invoke("capture_rename", { id, name, via: rename?.via ?? "menu" });
        return null;
      } catch (error) {
        return nativeText(errorText(error));
      }
    },
    [rename],
  );

  const moveCapture = useCallback(
    async (id: string, project: string | null, via: Via = "menu") => {
      if (!hasBackEnd()) return;
      try {
        await invoke("capture_move", { id, project, via });
      } catch (error) {
        showError(error);
        invoke("library_rescan").catch(ignore);
      }
    },
    [showError],
  );

  const moveCaptures = useCallback(
    async (ids: readonly string[], project: string | null, via: Via = "menu"): Promise<boolean> => {
      if (ids.length === 0 || !hasBackEnd()) return false;
      try {
        const reply = await invoke("captures_move", { ids, project, via });
        const failures = reply?.failures ?? [];
        if (failures.length === 0) return true;
        setErrorMessage(
          tn("content.library.movePartial", reply?.moved ?? 0, {
            failures: failures.map((failure) => nativeText(failure)).join("; "),
          }),
        );
        return false;
      } catch (error) {
        showError(error);
        return false;
      }
    },
    [showError],
  );

  const recycleCaptures = useCallback(
    async (ids: readonly string[], keep?: string, via: Via = "menu"): Promise<boolean> => {
      if (ids.length === 0 || !hasBackEnd()) return false;
      const asked = ids.map((id) => captureByIdRef.current.get(id)).filter((capture): capture is Capture => !!capture);
      try {
        const reply = await invoke("captures_recycle", {
          ids,
          keep: keep ?? null,
          via,
        });
        const recycled = reply?.recycled ?? [];
        const failures = reply?.failures ?? [];
        removeRecycled(recycled);
        if (failures.length > 0) {
          setErrorMessage(recycleFailureText(asked, recycled.length, failures));
          return false;
        }
        if (recycled.length > 0) announceLive(recycledAnnouncement(recycled.length));
        return true;
      } catch (error) {
        showError(error);
        return false;
      }
    },
    [removeRecycled, showError],
  );

  const createProject = useCallback(
    async (name: string, appearance: Appearance, moveCapture: string | null) => {
      if (!hasBackEnd()) return { error: t("content.library.createProjectNeedsApp") };
      try {
        const reply = await invoke("project_create", {
          name,
          icon: appearance.icon,
          color: appearance.color,
          moveCapture,
        });
        reloadAppearances().catch(ignore);
        if (reply.moveError) setErrorMessage(reply.moveError);
        return { name: reply.name, id: reply.id };
      } catch (error) {
        return { error: nativeText(errorText(error)) };
      }
    },
    [reloadAppearances],
  );

  const updateProject = useCallback(
    async (id: string, name: string, appearance: Appearance): Promise<string | null> => {
      if (!hasBackEnd()) return t("content.library.editProjectNeedsApp");
      try {
        await invoke("project_update", { id, name, icon: appearance.icon, color: appearance.color });
        reloadAppearances().catch(ignore);
        reloadRules().catch(ignore);
        return null;
      } catch (error) {
        return nativeText(errorText(error));
      }
    },
    [reloadAppearances, reloadRules],
  );

  const deleteProject = useCallback(
    async (id: string, keepCaptures: boolean): Promise<boolean> => {
      if (!hasBackEnd()) return false;
      const name = projectsRef.current.find((project) => project.id === id)?.name;
      try {
        const reply = await invoke("project_delete", { id, keepCaptures });
        reloadAppearances().catch(ignore);
        if (typeof reply === "string" && reply) {
          setNotice({
            title: name === undefined ? t("content.library.theFolder") : t("content.library.projectKept", { name }),
            message: reply,
          });
        }
        reloadMetadata().catch(ignore);
        return true;
      } catch (error) {
        showError(error);
        return false;
      }
    },
    [reloadAppearances, reloadMetadata, showError],
  );

  const unmanagedFiles = useCallback(async (id: string): Promise<string[]> => {
    if (!hasBackEnd()) return [];
    try {
      return (await invoke("project_unmanaged", { id })) ?? [];
    } catch {
      return [];
    }
  }, []);

  const revealProject = useCallback(async (id: string) => {
    if (hasBackEnd()) await invoke("project_reveal", { id }).catch(ignore);
  }, []);

  const addToCollection = useCallback(
    async (id: string, captureIds: readonly string[], via: Via = "menu") => {
      if (captureIds.length === 0 || !hasBackEnd()) return;
      try {
        await invoke("collection_add", { id, captureIds, via });
        reloadCollections().catch(ignore);
      } catch (error) {
        showError(error);
      }
    },
    [reloadCollections, showError],
  );

  const removeFromCollection = useCallback(
    async (id: string, captureIds: readonly string[], via: Via = "menu") => {
      if (!hasBackEnd()) return;
      try {
        await invoke("collection_remove", { id, captureIds, via });
        reloadCollections().catch(ignore);
      } catch (error) {
        showError(error);
      }
    },
    [reloadCollections, showError],
  );

  const toggleMembership = useCallback(
    async (id: string, captureIds: readonly string[], via: Via = "menu") => {
      const collection = collectionsRef.current.find((model) => model.id === id);
      if (!collection) return;
      if (membershipOf(captureIds, collection) === "all") await removeFromCollection(id, captureIds, via);
      else await addToCollection(id, captureIds, via);
    },
    [addToCollection, removeFromCollection],
  );

  const createCollection = useCallback(
    async (name: string, appearance: Appearance, captureIds: readonly string[]) => {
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
    [reloadCollections, showError],
  );

  const updateCollection = useCallback(
    async (id: string, name: string, appearance: Appearance): Promise<string | null> => {
      if (!hasBackEnd()) return t("content.library.editCollectionNeedsApp");
      try {
        await invoke("collection_update", { id, name, icon: appearance.icon, color: appearance.color });
        reloadCollections().catch(ignore);
        return null;
      } catch (error) {
        return nativeText(errorText(error));
      }
    },
    [reloadCollections],
  );

  const deleteCollection = useCallback(
    async (id: string): Promise<boolean> => {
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
    [reloadCollections, showError],
  );

  const screenshotsCommand = useCallback(
    async (cmd: "screenshots_retry" | "screenshots_disconnect" | "screenshots_reveal") => {
      if (!hasBackEnd()) return;
      try {
        await invoke(cmd);
      } catch (error) {
        showError(error);
      }
    },
    [showError],
  );

  const connectScreenshots = useCallback(async () => {
    if (!hasBackEnd()) return;
    const connection = screenshotsRef.current.connection;
    const defaultPath = connection.status === "notConnected" ? connection.suggestedPath : connection.path;
    try {
      const path = await openDialogRestoringFocus({
        directory: true,
        multiple: false,
        title: t("content.library.chooseScreenshots"),
        ...(defaultPath ? { defaultPath } : {}),
      });
      if (path === null) return;
      await invoke("screenshots_connect", { path });
    } catch (error) {
      showError(error);
    }
  }, [showError]);

  const syncScreenshots = useCallback(async () => {
    if (!hasBackEnd() || screenshotsRef.current.isSyncing) return;
    if (syncTimer.current !== null) clearTimeout(syncTimer.current);
    syncTimer.current = null;
    setSyncing(true, null);
    try {
      const reply = await invoke("screenshots_sync");
      if (!alive.current) return;
      const added = reply?.added ?? 0;
      setSyncing(false, added === 0 ? t("content.sync.upToDate") : tn("content.sync.found", added));
      syncTimer.current = setTimeout(() => {
        syncTimer.current = null;
        if (alive.current) setSyncing(screenshotsRef.current.isSyncing, null);
      }, SYNC_RESULT_MS);
    } catch (error) {
      if (!alive.current) return;
      setSyncing(false);
      showError(error);
    }
  }, [setSyncing, showError]);

  const refreshScreenshots = useCallback(async () => {
    if (hasBackEnd()) await invoke("screenshots_refresh").catch(ignore);
  }, []);

  // The back end announces only the checks it starts; a result it already holds (this page was loaded after the
  // check, or reloaded) has to be asked for.
  const checkDuplicates = useCallback(
    async (force: boolean) => {
      if (!hasBackEnd()) return;
      try {
        await invoke("duplicates_check", { force });
        await reloadDuplicates();
      } catch {
        // The view keeps its last state.
      }
    },
    [reloadDuplicates],
  );

  const ruleOperations = useRuleOperations({
    alive,
    rules,
    reloadRules,
    reloadMetadata,
    reloadCollections,
    showError: setErrorMessage,
    showNotice: (title, message) => setNotice({ title, message }),
  });

  const metadataFor = useCallback((id: string) => metadata[id] ?? defaultMetadata, [metadata]);
  const thumbUrl = useCallback(
    (capture: Capture, size: ThumbSize = "grid") =>
      bridgeThumbUrl(capture.id, capture.modifiedAt, capture.fileSize, size),
    [],
  );

  const selectedId = selection.ids.size === 1 ? selection.primary : null;
  const renameTarget = rename ? (captureById.get(rename.id) ?? null) : null;
  const recycleTargets = useMemo(
    () => recycle.ids.map((id) => captureById.get(id)).filter((capture): capture is Capture => !!capture),
    [recycle.ids, captureById],
  );
  const deleteTarget =
    deleteProjectId === null ? null : (projects.find((project) => project.id === deleteProjectId) ?? null);
  const deleteCollectionTarget =
    deleteCollectionId === null ? null : (collections.find((model) => model.id === deleteCollectionId) ?? null);

  const value = useMemo<Library>(
    () => ({
      index,
      library,
      allCaptures,
      captureById,
      metadata,
      metadataFor,
      selection,
      selectedId,
      screenshots,
      duplicates,
      duplicateGroups,
      collectionsLoaded,
      rules,
      ruleFailures,
      ...ruleOperations,
      errorMessage,
      notice,
      renameTarget,
      tagTargets,
      recycleTargets,
      recycleKeep: recycle.keep,
      recycleVia: recycle.via,
      projectEditor,
      deleteTarget,
      collectionEditor,
      deleteCollectionTarget,
      updateMetadata,
      toggleFavorite,
      setFavorites,
      addTag,
      openCapture,
      revealCapture,
      dragOut,
      rescan,
      beginRename: (id, via = "menu") => setRename({ id, via }),
      endRename: () => setRename(null),
      renameCapture,
      moveCapture,
      moveCaptures,
      beginRecycle: (ids, keep, via = "menu") => setRecycle({ ids, keep, via }),
      endRecycle: () => setRecycle({ ids: [], via: "menu" }),
      recycleCaptures,
      beginAddTag: (ids) => setTagTargets(ids),
      endAddTag: () => setTagTargets(null),
      select: (id) => setSelectionState(singleSelection(id)),
      setSelection: setSelectionState,
      beginNewProject: (moveCaptureId) => setProjectEditor({ mode: "create", moveCaptureId }),
      beginEditProject: (projectId) => setProjectEditor({ mode: "edit", projectId }),
      endProjectEditor: () => setProjectEditor(null),
      createProject,
      updateProject,
      beginDeleteProject: setDeleteProjectId,
      endDeleteProject: () => setDeleteProjectId(null),
      deleteProject,
      unmanagedFiles,
      revealProject,
      beginNewCollection: (captureIds = []) => setCollectionEditor({ mode: "create", captureIds }),
      beginEditCollection: (id) => setCollectionEditor({ mode: "edit", id }),
      endCollectionEditor: () => setCollectionEditor(null),
      createCollection,
      updateCollection,
      beginDeleteCollection: setDeleteCollectionId,
      endDeleteCollection: () => setDeleteCollectionId(null),
      deleteCollection,
      addToCollection,
      removeFromCollection,
      toggleMembership,
      connectScreenshots,
      retryScreenshots: () => screenshotsCommand("screenshots_retry"),
      disconnectScreenshots: () => screenshotsCommand("screenshots_disconnect"),
      syncScreenshots,
      refreshScreenshots,
      revealScreenshots: () => screenshotsCommand("screenshots_reveal"),
      checkDuplicates,
      showMessage: setErrorMessage,
      clearError: () => setErrorMessage(null),
      clearNotice: () => setNotice(null),
      thumbUrl,
    }),
    [
      index,
      library,
      allCaptures,
      captureById,
      metadata,
      metadataFor,
      selection,
      selectedId,
      screenshots,
      duplicates,
      duplicateGroups,
      collectionsLoaded,
      rules,
      ruleFailures,
      ruleOperations,
      errorMessage,
      notice,
      renameTarget,
      tagTargets,
      recycleTargets,
      recycle,
      projectEditor,
      deleteTarget,
      collectionEditor,
      deleteCollectionTarget,
      updateMetadata,
      toggleFavorite,
      setFavorites,
      addTag,
      openCapture,
      revealCapture,
      dragOut,
      rescan,
      renameCapture,
      moveCapture,
      moveCaptures,
      recycleCaptures,
      createProject,
      updateProject,
      deleteProject,
      unmanagedFiles,
      revealProject,
      createCollection,
      updateCollection,
      deleteCollection,
      addToCollection,
      removeFromCollection,
      toggleMembership,
      connectScreenshots,
      screenshotsCommand,
      syncScreenshots,
      refreshScreenshots,
      checkDuplicates,
      thumbUrl,
    ],
  );

  const live = useMemo(() => ({ map: liveMetadata, stamp: liveStamp }), [liveMetadata, liveStamp]);

  return (
    <LibraryContext.Provider value={value}>
      <LiveMetadataContext.Provider value={live}>{children}</LiveMetadataContext.Provider>
    </LibraryContext.Provider>
  );
}

export function useLibrary(): Library {
  const value = useContext(LibraryContext);
  if (!value) throw new Error("useLibrary must be used inside LibraryProvider");
  return value;
}

/** The one selected capture with its live record (notes as typed), or null. */
export function useSelectedCapture(): { capture: Capture; metadata: CaptureMetadata } | null {
  const { selectedId, captureById } = useLibrary();
  const live = useContext(LiveMetadataContext);
  const capture = selectedId === null ? undefined : captureById.get(selectedId);
  if (!capture) return null;
  return { capture, metadata: live.map[capture.id] ?? defaultMetadata };
}

/** What the app frame needs of the hub: the models behind its titles, the selection and four actions. */
export function useFrameLibrary(): FrameLibrary {
  const hub = useLibrary();
  const { index, library, collectionsLoaded, selection, rescan, beginRename, beginNewProject, beginNewCollection } =
    hub;
  const models = useMemo<LibraryModels>(
    () => ({
      projects: index.hasScanned ? library.projects : null,
      collections: collectionsLoaded ? library.collections : null,
      sources: index.hasScanned ? library.sources : null,
      indexRevision: index.revision,
    }),
    [index.hasScanned, index.revision, library, collectionsLoaded],
  );
  const ids = useMemo(() => [...selection.ids], [selection]);
  return useMemo(
    () => ({
      models,
      selection: ids,
      rescan,
      beginRename: (id: string, via: "keyboard") => beginRename(id, via),
      beginNewProject: () => beginNewProject(),
      beginNewCollection: (captureIds: readonly string[]) => beginNewCollection(captureIds),
    }),
    [models, ids, rescan, beginRename, beginNewProject, beginNewCollection],
  );
}
