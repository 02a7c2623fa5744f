// The library frame: views and navigation, the three columns, shortcuts, the browser-key guard and the mark of focus
// a key brought.
export { AppShell, INSPECTOR_WIDTH, SIDEBAR_WIDTH, type AppShellProps, type FrameLibrary } from "./AppShell";
export { ColumnResizer, type ColumnResizerProps } from "./ColumnResizer";
export { installBrowserKeyGuard, isBrowserKey } from "./keyGuard";
export { trackKeyboardFocus } from "./keyboardFocus";
export {
  NavigationProvider,
  snakeCaseValue,
  useNavigation,
  useReportViewChange,
  useSearchText,
  type Navigation,
  type NavigationReport,
  type ViewControl,
} from "./NavigationProvider";
export { allowsGlobalShortcut, isCtrlAltShortcut, isEditableTarget, isInDialog } from "./targets";
export { usePersistedWidth } from "./usePersistedWidth";
export {
  NO_MODELS,
  SMART_SECTIONS,
  contentKey,
  parentView,
  repairView,
  sameView,
  screenName,
  smartSectionTitle,
  viewKey,
  viewSubtitle,
  viewTitle,
  type LibraryModels,
  type SmartSection,
  type View,
} from "./views";
