// Which view the library frame shows, the way back, the shared search text and the two side columns' visibility.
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
  type RefObject,
} from "react";
import { readLocalValue, writeLocalValue } from "../i18n";
import { parentView, screenName, type SmartSection, type View } from "./views";

/** A control of the library window whose changes usage statistics hear about. */
export type ViewControl =
  | "sidebar"
  | "inspector"
  | "filter"
  | "time"
  | "shape"
  | "cleanup_bucket"
  | "sort"
  | "view_mode"
  | "project_sort"
  | "project_filter";

/** What the library window reports to usage statistics; values are in snake case ("large_grid", "older_than_90"). */
export type NavigationReport =
  { event: "view_changed"; control: ViewControl; value: string } | { event: "screen_viewed"; screen: string };

/** "largeGrid" gives "large_grid", "olderThan30" gives "older_than_30". */
export function snakeCaseValue(text: string): string {
  return text.replace(/[A-Z]|\d+/g, (part) => `_${part}`).toLowerCase();
}

export interface Navigation {
  view: View;
  navigate: (view: View) => void;
  /** Gives true when it went somewhere. */
  goBack: () => boolean;
  openSmart: () => void;
  openSettings: () => void;
  setSearchText: (text: string) => void;
  searchFieldRef: RefObject<HTMLInputElement | null>;
  isSidebarShown: boolean;
  toggleSidebar: () => void;
  isInspectorShown: boolean;
  toggleInspector: () => void;
  /** Hands a report to usage statistics, when the window was given a listener. */
  report: (report: NavigationReport) => void;
  /** Reports a changed control with its value in snake case. */
  reportViewChange: (control: ViewControl, value: string) => void;
}

const INSPECTOR_KEY = "showInspector";
const NavigationContext = createContext<Navigation | null>(null);
// The search text has a context of its own: a keystroke redraws the field and the views that search, not every
// reader of the navigation.
const SearchTextContext = createContext("");

export interface NavigationProviderProps {
  children: ReactNode;
  onReport?: (report: NavigationReport) => void;
}

export function NavigationProvider({ children, onReport }: NavigationProviderProps) {
  const [view, setView] = useState<View>({ kind: "allCaptures" });
  const [searchText, setSearchText] = useState("");
  const [isSidebarShown, setSidebarShown] = useState(true);
  const [isInspectorShown, setInspectorShown] = useState(() => readLocalValue(INSPECTOR_KEY) !== "false");
  const searchFieldRef = useRef<HTMLInputElement | null>(null);
  // Read synchronously by goBack and the toggles, which act on the state of the moment.
  const current = useRef({
    view,
    returnView: { kind: "allCaptures" } as View,
    smartSection: "unorganised" as SmartSection,
  });
  const state = useRef({ isSidebarShown, isInspectorShown });
  const report = useRef(onReport);
  useLayoutEffect(() => {
    report.current = onReport;
  });

  const show = useCallback((next: View) => {
    current.current.view = next;
    setView(next);
    report.current?.({ event: "screen_viewed", screen: screenName(next) });
  }, []);

  useEffect(() => {
    report.current?.({ event: "screen_viewed", screen: screenName(current.current.view) });
  }, []);

  const navigate = useCallback(
    (next: View) => {
      if (next.kind === "smart") current.current.smartSection = next.section;
      show(next);
    },
    [show],
  );

  const goBack = useCallback(() => {
    const shown = current.current.view;
    if (shown.kind === "settings") {
      navigate(current.current.returnView);
      return true;
    }
    const parent = parentView(shown);
    if (!parent) return false;
    navigate(parent);
    return true;
  }, [navigate]);

  const openSmart = useCallback(() => navigate({ kind: "smart", section: current.current.smartSection }), [navigate]);

  const openSettings = useCallback(() => {
    if (current.current.view.kind !== "settings") current.current.returnView = current.current.view;
    show({ kind: "settings" });
  }, [show]);

  const toggleSidebar = useCallback(() => {
    const shown = !state.current.isSidebarShown;
    state.current.isSidebarShown = shown;
    setSidebarShown(shown);
    report.current?.({ event: "view_changed", control: "sidebar", value: shown ? "shown" : "hidden" });
  }, []);

  const toggleInspector = useCallback(() => {
    const shown = !state.current.isInspectorShown;
    state.current.isInspectorShown = shown;
    setInspectorShown(shown);
    writeLocalValue(INSPECTOR_KEY, shown ? "true" : "false");
    report.current?.({ event: "view_changed", control: "inspector", value: shown ? "shown" : "hidden" });
  }, []);

  const send = useCallback((next: NavigationReport) => report.current?.(next), []);
  const reportViewChange = useCallback(
    (control: ViewControl, changed: string) => send({ event: "view_changed", control, value: snakeCaseValue(changed) }),
    [send],
  );

  const value = useMemo<Navigation>(
    () => ({
      view,
      navigate,
      goBack,
      openSmart,
      openSettings,
      setSearchText,
      searchFieldRef,
      isSidebarShown,
      toggleSidebar,
      isInspectorShown,
      toggleInspector,
      report: send,
      reportViewChange,
    }),
    [
      view,
      navigate,
      goBack,
      openSmart,
      openSettings,
      isSidebarShown,
      toggleSidebar,
      isInspectorShown,
      toggleInspector,
      send,
      reportViewChange,
    ],
  );
  return (
    <NavigationContext.Provider value={value}>
      <SearchTextContext.Provider value={searchText}>{children}</SearchTextContext.Provider>
    </NavigationContext.Provider>
  );
}

export function useNavigation(): Navigation {
  const value = useContext(NavigationContext);
  if (!value) throw new Error("useNavigation must be used inside NavigationProvider");
  return value;
}

/** The shared search field's text. */
export function useSearchText(): string {
  return useContext(SearchTextContext);
}

function ignoreReport(): void {}

/** The window's view-change report, or nothing outside the library window. */
export function useReportViewChange(): (control: ViewControl, value: string) => void {
  return useContext(NavigationContext)?.reportViewChange ?? ignoreReport;
}
