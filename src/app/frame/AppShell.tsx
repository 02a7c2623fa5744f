// The library window: sidebar, middle column and inspector with resizable widths, the views kept in step with the
// library, and the global shortcuts.
import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  useSyncExternalStore,
  type CSSProperties,
  type ReactNode,
} from "react";
import "./frame.css";
import { readLocalValue, subscribeLocalValues, useI18n } from "../i18n";
import { useAnalyticsContext } from "../statistics";
import { ColumnResizer } from "./ColumnResizer";
import { useNavigation } from "./NavigationProvider";
import { handleFrameKey } from "./shortcuts";
import { usePersistedWidth } from "./usePersistedWidth";
import { repairView, viewKey, type LibraryModels } from "./views";

/** What the frame needs of the library's data hub. */
export interface FrameLibrary {
  models: LibraryModels;
  /** The ids of the selected captures. */
  selection: readonly string[];
  rescan(): void;
  beginRename(id: string, via: "keyboard"): void;
  beginNewProject(): void;
  beginNewCollection(ids: readonly string[]): void;
}

export interface AppShellProps {
  library: FrameLibrary;
  sidebar: ReactNode;
  content: ReactNode;
  inspector: ReactNode;
  /** The dialog host and anything else that floats above the columns. */
  overlays?: ReactNode;
}

export const SIDEBAR_WIDTH = { key: "sidebarWidth", fallback: 290, min: 260, max: 360 } as const;
export const INSPECTOR_WIDTH = { key: "inspectorWidth", fallback: 356, min: 320, max: 460 } as const;
const BROWSER_BACK_BUTTON = 3;
const CONTEXT_VIEW_MODES = new Set(["largeGrid", "list"]);
const CONTEXT_SORTS = new Set(["newest", "oldest", "name", "size", "lastViewed"]);

/** The stored view mode and sort as statistics take them, joined by "|"; anything else stored is the default. */
function storedViewContext(): string {
  const viewMode = readLocalValue("viewMode") ?? "";
  const sort = readLocalValue("sortOrder") ?? "";
  return `${CONTEXT_VIEW_MODES.has(viewMode) ? viewMode : "grid"}|${CONTEXT_SORTS.has(sort) ? sort : "newest"}`;
}

export function AppShell({ library, sidebar, content, inspector, overlays }: AppShellProps) {
  const { t, locale, choice } = useI18n();
  const navigation = useNavigation();
  const { view, navigate, isSidebarShown, isInspectorShown } = navigation;
  // The view mode and sort are the middle column's; a change of either is seen through its stored value.
  const [viewMode, sort] = useSyncExternalStore(subscribeLocalValues, storedViewContext).split("|");
  useAnalyticsContext({ locale, language: choice, viewMode, sort, inspector: isInspectorShown });
  const sidebarWidth = usePersistedWidth(
    SIDEBAR_WIDTH.key,
    SIDEBAR_WIDTH.fallback,
    SIDEBAR_WIDTH.min,
    SIDEBAR_WIDTH.max,
  );
  const inspectorWidth = usePersistedWidth(
    INSPECTOR_WIDTH.key,
    INSPECTOR_WIDTH.fallback,
    INSPECTOR_WIDTH.min,
    INSPECTOR_WIDTH.max,
  );

  // The index revision when the current view was set: a project view waits for a newer scan before giving up.
  const [revisionAtSet, setRevisionAtSet] = useState({ key: viewKey(view), revision: library.models.indexRevision });
  if (revisionAtSet.key !== viewKey(view)) {
    setRevisionAtSet({ key: viewKey(view), revision: library.models.indexRevision });
  }
  const setAtRevision = revisionAtSet.revision;
  useEffect(() => {
    const repaired = repairView(view, library.models, setAtRevision);
    if (repaired) navigate(repaired);
  }, [view, library.models, navigate, setAtRevision]);

  // The handlers read the latest state without being installed again on every render.
  const latest = useRef({ navigation, library });
  useLayoutEffect(() => {
    latest.current = { navigation, library };
  });
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const { navigation: nav, library: lib } = latest.current;
      handleFrameKey(event, {
        openSettings: nav.openSettings,
        rescan: () => lib.rescan(),
        selection: () => lib.selection,
        beginRename: (id) => lib.beginRename(id, "keyboard"),
        goBack: nav.goBack,
        toggleInspector: nav.toggleInspector,
        beginNewProject: () => lib.beginNewProject(),
        beginNewCollection: (ids) => lib.beginNewCollection(ids),
        toggleSidebar: nav.toggleSidebar,
        focusSearch: () => {
          nav.searchFieldRef.current?.focus();
          nav.searchFieldRef.current?.select();
        },
      });
    };
    const onMouseUp = (event: MouseEvent) => {
      if (event.button === BROWSER_BACK_BUTTON && latest.current.navigation.goBack()) event.preventDefault();
    };
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("mouseup", onMouseUp);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("mouseup", onMouseUp);
    };
  }, []);

  const columns: CSSProperties = {
    gridTemplateColumns: `${isSidebarShown ? sidebarWidth.width : 0}px minmax(340px, 1fr) ${
      isInspectorShown ? inspectorWidth.width : 0
    }px`,
  };
  return (
    <div className="app-shell" style={columns}>
      <div className="column column-sidebar" inert={!isSidebarShown}>
        <div className="column-inner" style={{ minWidth: SIDEBAR_WIDTH.min }}>
          {sidebar}
        </div>
        {isSidebarShown && <ColumnResizer edge="start" label={t("shell.window.resizeSidebar")} {...sidebarWidth} />}
      </div>
      <div className="column column-content">{content}</div>
      <div className="column column-inspector" inert={!isInspectorShown}>
        {isInspectorShown && <ColumnResizer edge="end" label={t("shell.window.resizeInspector")} {...inspectorWidth} />}
        <div className="column-inner" style={{ minWidth: INSPECTOR_WIDTH.min }}>
          {inspector}
        </div>
      </div>
      {overlays}
    </div>
  );
}
