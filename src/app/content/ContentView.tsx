// The middle column: the utility bar over the current view's section. A capture view shows its header, the
// control row and a body (the grid or list, or the state that stands in for them); the smart sections sit under the
// smart panel's tabs; the overviews and smart screens come from the screens slot; the Screenshots view shows its
// introduction or reconnect screen while not connected.
import {
  CheckCircleIcon,
  ClockIcon,
  DesktopTowerIcon,
  FolderIcon,
  FunnelSimpleIcon,
  GlobeIcon,
  ImagesIcon,
  MagnifyingGlassIcon,
  StackIcon,
  StarIcon,
  TrayIcon,
  WarningIcon,
} from "@phosphor-icons/react";
import {
  createContext,
  useContext,
  useDeferredValue,
  useEffect,
  useMemo,
  useState,
  type ComponentType,
  type ReactNode,
} from "react";
import { CaptureGrid, CaptureList, ViewModeSwitch, useClock, useViewMode } from "../captures";
import {
  contentKey,
  parentView,
  useNavigation,
  useSearchText,
  viewKey,
  viewSubtitle,
  viewTitle,
  type View,
} from "../frame";
import { t as translate, useI18n } from "../i18n";
import {
  FIRST_CLEANUP_BUCKET,
  filterLabel,
  firstDayOfWeek,
  largeFileThreshold,
  useFrameLibrary,
  useLibraryActions,
  useLibraryIndex,
  useLibraryModels,
  useMetadata,
  useScreenshots,
  type CaptureFilter,
  type CleanupBucket,
  type Shape,
  type TimeGroup,
} from "../library";
import { SectionHeader, UtilityBar, type SectionContainer } from "../pieces";
import { useSearchReport } from "../statistics";
import { appearanceColor, appearanceIcon } from "./appearance";
import { ContentWorkspace, EmptyState, IndexingState, LookingState, type EmptyStateProps } from "./bodies";
import { bodyStateOf, defaultRefinement, isCleanup, offersTimeAndShape, type Refinement } from "./captureList";
import { ChipGroup, ShapeChoice, SortPicker, TimeChoice, useSortOrder } from "./controls";
import { noteShownCollection } from "./collectionFocus";
import { DuplicatesScreen } from "./duplicates";
import { CollectionsIntro, ProjectsIntro, ScreenshotsIntro } from "./intros";
import { ScreenshotsReconnect, ScreenshotsSyncStatus } from "./screenshots";
import { SmartPanel } from "./SmartPanel";
import { useCaptureList } from "./useCaptureList";

export interface ScreenProps {
  title: string;
  subtitle: string;
}

/** The screens other parts of the window provide; a missing one shows its header over an empty body. */
export interface ContentScreens {
  settings?: ComponentType<{ onClose: () => void }>;
  projectsOverview?: ComponentType;
  collectionsOverview?: ComponentType;
  sourcesOverview?: ComponentType<ScreenProps>;
  rules?: ComponentType<ScreenProps>;
  /** The groups of identical captures inside the Duplicates screen. */
  duplicatesView?: ComponentType;
}

export const ContentScreensSlot = createContext<ContentScreens>({});

/** Reveals the Glimbra folder; given by the session. */
export const RevealFolderSlot = createContext<(() => void) | null>(null);

const SCREENSHOTS_REFRESH_MS = 60_000;

// The Cleanup bucket lasts for the page's lifetime, across views, and is not stored.
let rememberedBucket: CleanupBucket = FIRST_CLEANUP_BUCKET;

export function ContentColumn() {
  const { view } = useNavigation();
  if (view.kind === "collection") noteShownCollection(view.id);
  return (
    <main className="content">
      <UtilityBar />
      <div className="content-divider" />
      <section key={contentKey(view)} className={parentView(view) ? "content-section is-detail" : "content-section"}>
        {view.kind === "smart" ? (
          <SmartPanel section={view.section}>
            <ContentView />
          </SmartPanel>
        ) : (
          <ContentView />
        )}
      </section>
    </main>
  );
}

function PlaceholderScreen({ title, subtitle, state }: ScreenProps & { state: string }) {
  return (
    <>
      <SectionHeader title={title} subtitle={subtitle} />
      <div className="content-divider" />
      <ContentWorkspace state={state}>{null}</ContentWorkspace>
    </>
  );
}

export function ContentView() {
  const { view, goBack } = useNavigation();
  const screens = useContext(ContentScreensSlot);
  const { models } = useFrameLibrary();
  const { index } = useLibraryIndex();
  const { library, collectionsLoaded } = useLibraryModels();
  const screenshots = useScreenshots();
  const title = viewTitle(view, models);
  const subtitle = viewSubtitle(view, models);

  switch (view.kind) {
    case "settings":
      return screens.settings ? (
        <screens.settings onClose={goBack} />
      ) : (
        <PlaceholderScreen title={title} subtitle="" state="settings" />
      );
    case "projects":
      if (!index.hasScanned) return <Workspace state="indexing" body={<IndexingState />} />;
      if (library.projects.length === 0) return <Workspace state="intro" body={<ProjectsIntro />} />;
      return screens.projectsOverview ? (
        <screens.projectsOverview />
      ) : (
        <PlaceholderScreen title={title} subtitle="" state="projects" />
      );
    case "collections":
      if (!index.hasScanned || !collectionsLoaded) return <Workspace state="indexing" body={<IndexingState />} />;
      if (library.collections.length === 0) return <Workspace state="intro" body={<CollectionsIntro />} />;
      return screens.collectionsOverview ? (
        <screens.collectionsOverview />
      ) : (
        <PlaceholderScreen title={title} subtitle="" state="collections" />
      );
    case "screenshots":
      if (!screenshots.hasOpened) return <Workspace state="indexing" body={<IndexingState />} />;
      if (screenshots.connection.status === "notConnected")
        return <Workspace state="intro" body={<ScreenshotsIntro />} />;
      if (screenshots.connection.status === "needsReconnect") {
        const { path, reason, overlaps } = screenshots.connection;
        return <ScreenshotsReconnect title={title} path={path} reason={reason} overlaps={overlaps} />;
      }
      return <CaptureView view={view} />;
    case "smart": {
      if (view.section === "duplicates")
        return <DuplicatesScreen title={title} subtitle={subtitle} view={screens.duplicatesView} />;
      if (view.section === "sources" || view.section === "rules") {
        const Screen = view.section === "sources" ? screens.sourcesOverview : screens.rules;
        return Screen ? (
          <Screen title={title} subtitle={subtitle} />
        ) : (
          <PlaceholderScreen title={title} subtitle={subtitle} state={view.section} />
        );
      }
      return <CaptureView view={view} />;
    }
    default:
      return <CaptureView view={view} />;
  }
}

function Workspace({ state, body }: { state: string; body: ReactNode }) {
  return <ContentWorkspace state={state}>{body}</ContentWorkspace>;
}

function useScreenshotsRefresh(isShown: boolean) {
  const { refreshScreenshots } = useLibraryActions();
  useEffect(() => {
    if (!isShown) return undefined;
    void refreshScreenshots();
    const timer = window.setInterval(() => void refreshScreenshots(), SCREENSHOTS_REFRESH_MS);
    return () => window.clearInterval(timer);
  }, [isShown, refreshScreenshots]);
}

function useSectionContainer(view: View): SectionContainer | undefined {
  const { t } = useI18n();
  const { goBack } = useNavigation();
  const { library } = useLibraryModels();
  if (view.kind === "project") {
    const project = library.projects.find((candidate) =>
      view.id ? candidate.id === view.id : candidate.name === view.name,
    );
    return {
      icon: appearanceIcon(project?.appearance?.icon),
      accent: appearanceColor(project?.appearance?.color),
      onBack: goBack,
      overviewTitle: t("content.back.allProjects"),
    };
  }
  if (view.kind === "collection") {
    const collection = library.collections.find((candidate) => candidate.id === view.id);
    if (!collection) return undefined;
    return {
      icon: appearanceIcon(collection.appearance.icon, StackIcon),
      accent: appearanceColor(collection.appearance.color),
      onBack: goBack,
      overviewTitle: t("content.back.allCollections"),
    };
  }
  if (view.kind === "source") {
    const group = library.sources.find((candidate) => candidate.key === view.key);
    const kind = group?.kind ?? "unknown";
    return {
      icon: kind === "screenshots" ? DesktopTowerIcon : kind === "website" ? GlobeIcon : TrayIcon,
      accent: appearanceColor(kind === "screenshots" ? "teal" : "grey"),
      onBack: goBack,
      overviewTitle: t("content.back.sources"),
    };
  }
  return undefined;
}

function emptyStateOf(view: View, title: string, actions: EmptyStateProps["actions"]): EmptyStateProps {
  const t = translate;
  switch (view.kind) {
    case "allCaptures":
      return {
        icon: ImagesIcon,
        title: t("content.empty.all.title"),
        description: t("content.empty.all.description"),
        actions,
      };
    case "recents":
      return {
        icon: ClockIcon,
        title: t("content.empty.recents.title"),
        description: t("content.empty.recents.description"),
      };
    case "favorites":
      return {
        icon: StarIcon,
        title: t("content.empty.favorites.title"),
        description: t("content.empty.favorites.description"),
      };
    case "project":
      return {
        icon: FolderIcon,
        title: t("content.empty.project.title", { name: title }),
        description: t("content.empty.project.description"),
      };
    case "collection":
      return {
        icon: StackIcon,
        title: t("content.empty.collection.title"),
        description: t("content.empty.collection.description", { name: title }),
      };
    case "source":
      return {
        icon: GlobeIcon,
        title: t("content.empty.source.title", { name: title }),
        description: t("content.empty.source.description"),
      };
    case "smart":
      if (view.section === "cleanup") {
        return {
          icon: CheckCircleIcon,
          title: t("content.empty.cleanup.title"),
          description: t("content.empty.cleanup.description"),
        };
      }
      if (view.section === "sources") {
        return {
          icon: GlobeIcon,
          title: t("content.empty.sources.title"),
          description: t("content.empty.sources.description"),
        };
      }
      return {
        icon: TrayIcon,
        title: t("content.empty.unorganised.title"),
        description: t("content.empty.unorganised.description"),
      };
    default:
      return { icon: ImagesIcon, title };
  }
}

function CaptureView({ view }: { view: View }) {
  const { t, locale, nativeText } = useI18n();
  const navigation = useNavigation();
  const revealFolder = useContext(RevealFolderSlot);
  const { models } = useFrameLibrary();
  const { index, allCaptures, captureById } = useLibraryIndex();
  const { metadata } = useMetadata();
  const { library } = useLibraryModels();
  const screenshots = useScreenshots();
  const { rescan, syncScreenshots } = useLibraryActions();
  const [sort, setSort] = useSortOrder();
  const [mode, setMode] = useViewMode();
  const [stored, setRefinement] = useState<Refinement>(() => defaultRefinement(""));
  const [bucket, setBucketState] = useState<CleanupBucket>(rememberedBucket);
  const sectionKey = viewKey(view);
  // One object per section, so the list below is not built again on every render of the view.
  const refinement = useMemo(
    () => (stored.key === sectionKey ? stored : defaultRefinement(sectionKey)),
    [stored, sectionKey],
  );
  const change = (patch: Partial<Refinement>) => setRefinement({ ...refinement, ...patch, key: sectionKey });
  const container = useSectionContainer(view);
  const title = viewTitle(view, models);
  const subtitle = viewSubtitle(view, models);
  const isConnected = view.kind === "screenshots" && screenshots.connection.status === "connected";
  useScreenshotsRefresh(isConnected);

  const connection = screenshots.connection;
  const screenshotCaptures = connection.status === "connected" ? connection.captures : null;
  const threshold = useMemo(() => largeFileThreshold(allCaptures), [allCaptures]);
  const weekStart = useMemo(() => firstDayOfWeek(locale), [locale]);
  // The field shows each letter at once; the list follows in the background, and a newer letter drops the list
  // work of an older one.
  const search = useDeferredValue(useSearchText());
  const now = useClock();
  const result = useCaptureList(
    {
      view,
      sources: {
        glimbra: index.captures,
        all: allCaptures,
        screenshots: screenshotCaptures,
        collections: library.collections,
        captureById,
        metadata,
      },
      search,
      refinement,
      bucket,
      sort,
      now,
      weekStart,
      largeFileThreshold: threshold,
    },
    locale,
  );
  const screenshotsLooking = screenshots.isSyncing || (connection.status === "connected" && !connection.hasScanned);
  const state = bodyStateOf({ view, result, search, mode, library: index, screenshotsLooking });

  const selectChip = (id: string) => {
    if (isCleanup(view)) {
      rememberedBucket = id as CleanupBucket;
      setBucketState(rememberedBucket);
      navigation.reportViewChange("cleanup_bucket", id);
    } else if (id !== refinement.filter) {
      change({ filter: id as CaptureFilter });
      navigation.reportViewChange("filter", id);
    }
  };
  const chooseTime = (time: TimeGroup | null) => {
    if (time === refinement.time) return;
    change({ time });
    navigation.reportViewChange("time", time ?? "all");
  };
  const chooseShape = (shape: Shape | null) => {
    if (shape === refinement.shape) return;
    change({ shape });
    navigation.reportViewChange("shape", shape ?? "all");
  };
  useSearchReport("captures", search, result.section === null ? null : result.list.length);

  const emptyActions = [
    ...(revealFolder ? [{ title: t("content.empty.all.showFolder"), onAction: revealFolder }] : []),
    { title: t("content.empty.all.rescan"), help: t("content.empty.all.rescanHelp"), onAction: rescan },
  ];
  let body: ReactNode;
  switch (state) {
    case "failed":
      body = (
        <EmptyState icon={WarningIcon} title={t("content.error.title")} description={nativeText(index.failure ?? "")} />
      );
      break;
    case "indexing":
      body = <IndexingState />;
      break;
    case "looking":
      body = <LookingState text={t("content.screenshots.looking")} />;
      break;
    case "nothing":
      body = (
        <EmptyState
          icon={DesktopTowerIcon}
          title={t("content.screenshots.emptyTitle")}
          description={t("content.screenshots.emptyDescription")}
          actions={[{ title: t("content.syncNow"), onAction: () => void syncScreenshots() }]}
        />
      );
      break;
    case "content:list":
      body = <CaptureList captures={result.list} />;
      break;
    case "content:grid":
    case "content:largeGrid":
      body = <CaptureGrid captures={result.list} mode={mode === "largeGrid" ? "largeGrid" : "grid"} />;
      break;
    case "noResults":
      body = (
        <EmptyState
          icon={MagnifyingGlassIcon}
          title={t("content.noResults.title")}
          description={t("content.noResults.description")}
        />
      );
      break;
    case "filtered":
      body = (
        <EmptyState
          icon={FunnelSimpleIcon}
          title={t("content.filtered.title")}
          description={t("content.filtered.description", { filter: filterLabel(refinement.filter) })}
          actions={[{ title: t("content.filtered.showAll"), onAction: () => change({ filter: "all" }) }]}
        />
      );
      break;
    default:
      body = <EmptyState {...emptyStateOf(view, title, emptyActions)} />;
  }

  return (
    <>
      <SectionHeader
        title={title}
        subtitle={subtitle}
        container={container}
        action={view.kind === "screenshots" ? <ScreenshotsSyncStatus /> : undefined}
      />
      {result.section !== null && (
        <div className="content-controls">
          <ChipGroup chips={result.chips} selected={result.selectedChip} onSelect={selectChip} />
          <div className="content-choices">
            {offersTimeAndShape(view) && (
              <>
                <TimeChoice value={refinement.time} onChange={chooseTime} />
                <ShapeChoice value={refinement.shape} onChange={chooseShape} />
              </>
            )}
            <SortPicker value={sort} onChange={setSort} />
            <ViewModeSwitch mode={mode} onChange={setMode} />
          </div>
        </div>
      )}
      <div className="content-divider" />
      <ContentWorkspace state={state}>{body}</ContentWorkspace>
    </>
  );
}
