// The library's data hub: the only page code that talks to the back end about captures, projects, collections,
// rules, duplicates and the Screenshots source. It composes one hook per concern (the index and its snapshot,
// metadata with its sender, capture operations, projects, collections, the Screenshots source, duplicates, rules)
// and hands them out through separate contexts, so a reader re-renders only when what it reads changes:
//
// - `useLibraryIndex()`: the index (hasScanned, isScanning, captures, sizes, revision, root paths, failure: the
//   English text when the library could not be opened), `allCaptures` (the Glimbra folder's captures, then the
//   connected Screenshots folder's) and `captureById`;
// - `useLibraryModels()`: `library` ({projects, collections, sources} as models) and `collectionsLoaded`;
// - `useMetadata()`: `metadata` and `metadataFor(id)`, the view lists read (it keeps its identity while only notes
//   change, so typing never re-sorts a list); `useSelectedCapture()` gives the inspector the live record;
// - `useSelection()`, `useScreenshots()`, `useDuplicates()`, `useRules()` and `useMessages()` (the error slot,
//   translated with nativeText by the dialog host, and the notice);
// - `useLibraryActions()`: every action, in one object built once that never changes identity. Failures either
//   return their translated text to the dialog that asked, or go to the error slot; see each member.
//
// The dialog targets live in the dialog provider (`useDialogTargets`, `useDialogActions`), mounted here.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { hasBackEnd, invoke, listen, thumbUrl as bridgeThumbUrl, type ThumbSize } from "../bridge";
import { DialogProvider, useDialogActions } from "../dialogs";
import type { FrameLibrary, LibraryModels } from "../frame";
import { nativeText } from "../i18n";
import { captureOperations, type CaptureActions } from "./captureOperations";
import { useCollections, type CollectionActions } from "./collectionOperations";
import { useDuplicatesState, type DuplicatesView } from "./duplicatesState";
import { useIndexState } from "./indexState";
import { errorText, useMessageSlots, type Messages } from "./messageSlots";
import { useMetadataState, type LiveMetadata, type MetadataActions } from "./metadataState";
import {
  defaultMetadata,
  emptySelection,
  pruneSelection,
  ruleFailureLines,
  singleSelection,
  keptSourceGroups,
  type CollectionModel,
  type Selection,
  type SourceGroup,
} from "./models";
import { useProjects, type ProjectActions } from "./projectOperations";
import { useRuleOperations, type RuleActions, type RuleState } from "./ruleOperations";
import { useScreenshotsSource, type ScreenshotsActions, type ScreenshotsView } from "./screenshotsSource";
import { runSerially } from "./serialChain";
import type { IndexState } from "./snapshot";
import { useStableActions } from "./stableActions";
import type { Capture, CaptureMetadata, MetadataMap, Project, Rule } from "./types";

const ACTION_NEEDED = "Action needed";

export interface LibraryModelsView {
  projects: readonly Project[];
  collections: readonly CollectionModel[];
  sources: readonly SourceGroup[];
}

export interface LibraryIndexView {
  index: IndexState;
  allCaptures: readonly Capture[];
  captureById: ReadonlyMap<string, Capture>;
}

export interface LibraryModelsState {
  library: LibraryModelsView;
  collectionsLoaded: boolean;
}

export interface MetadataView {
  metadata: MetadataMap;
  metadataFor(id: string): CaptureMetadata;
}

export interface SelectionView {
  selection: Selection;
  /** The one selected capture, or null. */
  selectedId: string | null;
}

export interface RulesView extends RuleState {
  rules: readonly Rule[];
  ruleFailures: Readonly<Record<string, readonly string[]>>;
}

export interface LibraryActions
  extends MetadataActions, CaptureActions, ProjectActions, CollectionActions, ScreenshotsActions, RuleActions {
  checkDuplicates(force: boolean): Promise<void>;
  select(id: string | null): void;
  setSelection(selection: Selection): void;
  showMessage(text: string): void;
  clearError(): void;
  clearNotice(): void;
  thumbUrl(capture: Capture, size?: ThumbSize): string;
}

function missing(name: string): never {
  throw new Error(`${name} must be used inside LibraryProvider`);
}

const IndexContext = createContext<LibraryIndexView | null>(null);
const ModelsContext = createContext<LibraryModelsState | null>(null);
const MetadataContext = createContext<MetadataView | null>(null);
// Kept apart so that a notes keystroke re-renders only what shows the live record (the inspector), not the lists.
const LiveMetadataContext = createContext<LiveMetadata>({ map: {}, stamp: 0 });
const SelectionContext = createContext<SelectionView | null>(null);
const ScreenshotsContext = createContext<ScreenshotsView | null>(null);
const DuplicatesContext = createContext<DuplicatesView | null>(null);
const RulesContext = createContext<RulesView | null>(null);
const MessagesContext = createContext<Messages | null>(null);
const ActionsContext = createContext<LibraryActions | null>(null);

function ignore(): void {}

function thumbUrl(capture: Capture, size: ThumbSize = "grid"): string {
  return bridgeThumbUrl(capture.id, capture.modifiedAt, capture.fileSize, size);
}

export interface LibraryProviderProps {
  children: ReactNode;
  /** Called when the back end reports the Glimbra folder gone; the session checks the folder again. */
  onUnavailable?: () => void;
}

/** Mount one per Glimbra folder, keyed by its path: another folder gets a fresh provider with fresh state. */
export function LibraryProvider({ children, onUnavailable }: LibraryProviderProps) {
  const alive = useRef(false);
  const unavailableRef = useRef(onUnavailable);
  useLayoutEffect(() => {
    unavailableRef.current = onUnavailable;
  });

  const { messages, slots } = useMessageSlots();
  const [selection, setSelection] = useState<Selection>(emptySelection);
  const [rules, setRules] = useState<readonly Rule[]>([]);
  const [ruleFailures, setRuleFailures] = useState<Readonly<Record<string, readonly string[]>>>({});
  const reloadRules = useMemo(
    () => async () => {
      const list = await invoke("rules_all");
      if (alive.current) setRules(list ?? []);
    },
    [],
  );

  const indexState = useIndexState(alive);
  const { index, refreshSnapshot, patchIndex } = indexState;
  const metadataState = useMetadataState(alive, slots.showError);
  const { metadata, reloadMetadata } = metadataState;
  const screenshotsState = useScreenshotsSource(alive, slots.showError);
  const { screenshots, applyScreenshots, setSyncing } = screenshotsState;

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

  // Captures that went away leave the selection in the same render that drops them.
  const [prunedFor, setPrunedFor] = useState<ReadonlyMap<string, Capture> | null>(null);
  if (index.hasScanned && prunedFor !== captureById) {
    setPrunedFor(captureById);
    setSelection((current) => pruneSelection(current, (id) => captureById.has(id)));
  }

  const collectionsState = useCollections(alive, captureById, slots.showError);
  const { reloadCollections } = collectionsState;
  // Where ids come from paths, a rename or a move gives captures new ids, and their records follow them on disk.
  const reloadRecords = useCallback(async () => {
    await Promise.all([reloadMetadata(), reloadCollections()]);
  }, [reloadMetadata, reloadCollections]);
  const projectsState = useProjects({
    alive,
    projectRecords: indexState.projectRecords,
    projectsRef: indexState.projectsRef,
    slots,
    reloadRecords,
    reloadRules,
  });
  const { reloadAppearances } = projectsState;
  const duplicatesState = useDuplicatesState(alive, captureById);
  const { reloadDuplicates } = duplicatesState;
  const ruleOperations = useRuleOperations({
    alive,
    rules,
    reloadRules,
    reloadMetadata,
    reloadCollections,
    showError: slots.showMessage,
    showNotice: slots.showNotice,
  });

  // Recycled captures leave every list at once, before the next scan says so.
  const removeRecycled = (ids: readonly string[]) => {
    if (ids.length === 0) return;
    const removed = new Set(ids);
    const recycled = ids.map((id) => captureById.get(id)).filter((capture): capture is Capture => !!capture);
    indexState.removeCaptures(removed, recycled);
    collectionsState.removeCaptures(removed);
    metadataState.removeRecords(ids);
    setSelection((current) => pruneSelection(current, (id) => !removed.has(id)));
    screenshotsState.removeCaptures(removed);
  };

  const actions = useStableActions<LibraryActions>({
    ...metadataState.actions,
    ...captureOperations({
      slots,
      captureOf: (id) => captureById.get(id),
      updateMetadata: metadataState.actions.updateMetadata,
      removeRecycled,
      reloadRecords,
    }),
    ...projectsState.actions,
    ...collectionsState.actions,
    ...screenshotsState.actions,
    ...ruleOperations.actions,
    checkDuplicates: duplicatesState.checkDuplicates,
    select: (id) => setSelection(singleSelection(id)),
    setSelection,
    showMessage: slots.showMessage,
    clearError: slots.clearError,
    clearNotice: slots.clearNotice,
    thumbUrl,
  });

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
        if (alive.current) patchIndex({ isScanning: scanning === true });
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
        if (alive.current) reloadDuplicates();
      }),
      listen("rules-applied", () => {
        if (!alive.current) return;
        reloadRules().catch(ignore);
        reloadRecords().catch(ignore);
      }),
      // A file another program saved anew under its name took its capture's records along.
      listen("records-changed", () => {
        if (!alive.current) return;
        reloadRecords().catch(ignore);
      }),
      // A run brought a rule's project in step with a folder renamed on disk.
      listen("rules-changed", () => {
        if (alive.current) reloadRules().catch(ignore);
      }),
      listen<{ title?: string; message?: string }>("rules-failed", (payload) => {
        if (!alive.current || !payload) return;
        const message = ruleFailureLines(payload.message ?? "");
        if (payload.title === ACTION_NEEDED) slots.showNotice(ACTION_NEEDED, message);
        else slots.showMessage(message);
      }),
      listen<Record<string, string[]>>("rule-failures", (payload) => {
        if (alive.current) setRuleFailures(payload ?? {});
      }),
      listen("stores-recovered", () => {
        if (!alive.current) return;
        reloadRecords().catch(ignore);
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
        slots.showMessage(problems.map((problem) => nativeText(problem)).join("\n\n"));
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
      slots.showMessage(failure);
      // The library was never opened: its screens show why instead of waiting for a scan that never comes.
      if (!opened) patchIndex({ failure });
    });

    const stopScreenshots = screenshotsState.stop;
    return () => {
      alive.current = false;
      for (const stop of stops) stop();
      runSerially(() => invoke("library_close")).catch(ignore);
      stopScreenshots();
    };
  }, [
    slots,
    patchIndex,
    refreshSnapshot,
    applyScreenshots,
    setSyncing,
    screenshotsState.stop,
    reloadDuplicates,
    reloadMetadata,
    reloadAppearances,
    reloadCollections,
    reloadRecords,
    reloadRules,
  ]);

  const indexView = useMemo(() => ({ index, allCaptures, captureById }), [index, allCaptures, captureById]);
  const { projects } = projectsState;
  const { collections, collectionsLoaded } = collectionsState;
  const sources = useMemo(() => keptSourceGroups(allCaptures, metadata), [allCaptures, metadata]);
  const models = useMemo(
    () => ({ library: { projects, collections, sources }, collectionsLoaded }),
    [projects, collections, sources, collectionsLoaded],
  );
  const metadataView = useMemo(
    () => ({ metadata, metadataFor: (id: string) => metadata[id] ?? defaultMetadata }),
    [metadata],
  );
  const selectionView = useMemo(
    () => ({ selection, selectedId: selection.ids.size === 1 ? selection.primary : null }),
    [selection],
  );
  const rulesView = useMemo(
    () => ({ rules, ruleFailures, ...ruleOperations.state }),
    [rules, ruleFailures, ruleOperations.state],
  );

  return (
    <ActionsContext.Provider value={actions}>
      <IndexContext.Provider value={indexView}>
        <ModelsContext.Provider value={models}>
          <MetadataContext.Provider value={metadataView}>
            <LiveMetadataContext.Provider value={metadataState.live}>
              <SelectionContext.Provider value={selectionView}>
                <ScreenshotsContext.Provider value={screenshots}>
                  <DuplicatesContext.Provider value={duplicatesState.view}>
                    <RulesContext.Provider value={rulesView}>
                      <MessagesContext.Provider value={messages}>
                        <DialogProvider>{children}</DialogProvider>
                      </MessagesContext.Provider>
                    </RulesContext.Provider>
                  </DuplicatesContext.Provider>
                </ScreenshotsContext.Provider>
              </SelectionContext.Provider>
            </LiveMetadataContext.Provider>
          </MetadataContext.Provider>
        </ModelsContext.Provider>
      </IndexContext.Provider>
    </ActionsContext.Provider>
  );
}

export function useLibraryActions(): LibraryActions {
  return useContext(ActionsContext) ?? missing("useLibraryActions");
}

export function useLibraryIndex(): LibraryIndexView {
  return useContext(IndexContext) ?? missing("useLibraryIndex");
}

export function useLibraryModels(): LibraryModelsState {
  return useContext(ModelsContext) ?? missing("useLibraryModels");
}

export function useMetadata(): MetadataView {
  return useContext(MetadataContext) ?? missing("useMetadata");
}

export function useSelection(): SelectionView {
  return useContext(SelectionContext) ?? missing("useSelection");
}

export function useScreenshots(): ScreenshotsView {
  return useContext(ScreenshotsContext) ?? missing("useScreenshots");
}

export function useDuplicates(): DuplicatesView {
  return useContext(DuplicatesContext) ?? missing("useDuplicates");
}

export function useRules(): RulesView {
  return useContext(RulesContext) ?? missing("useRules");
}

export function useMessages(): Messages {
  return useContext(MessagesContext) ?? missing("useMessages");
}

/** The one selected capture with its live record (notes as typed), or null. */
export function useSelectedCapture(): { capture: Capture; metadata: CaptureMetadata } | null {
  const { selectedId } = useSelection();
  const { captureById } = useLibraryIndex();
  const live = useContext(LiveMetadataContext);
  const capture = selectedId === null ? undefined : captureById.get(selectedId);
  if (!capture) return null;
  return { capture, metadata: live.map[capture.id] ?? defaultMetadata };
}

/** What the app frame needs of the hub: the models behind its titles, the selection and four actions. */
export function useFrameLibrary(): FrameLibrary {
  const { index } = useLibraryIndex();
  const { library, collectionsLoaded } = useLibraryModels();
  const { selection } = useSelection();
  const { rescan } = useLibraryActions();
  const dialogs = useDialogActions();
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
      beginRename: (id: string, via: "keyboard") => dialogs.beginRename(id, via),
      beginNewProject: () => dialogs.beginNewProject(),
      beginNewCollection: (captureIds: readonly string[]) => dialogs.beginNewCollection(captureIds),
    }),
    [models, ids, rescan, dialogs],
  );
}
