// The middle column of the library window: capture views with their controls and bodies, and the introductions.
import "./content.css";
import "./smartPanel.css";
export { APPEARANCE_COLORS, APPEARANCE_ICONS, AppearanceIcon, appearanceColor, appearanceIcon } from "./appearance";
export { takeShownCollection } from "./collectionFocus";
export { ContentWorkspace, EmptyState, IndexingState, type EmptyStateAction, type EmptyStateProps } from "./bodies";
export * from "./captureList";
export { ChipGroup, FilterChip, readSortOrder, useSortOrder } from "./controls";
export {
  ContentColumn,
  ContentScreensSlot,
  ContentView,
  RevealFolderSlot,
  type ContentScreens,
  type ScreenProps,
} from "./ContentView";
export { DuplicatesScreen, type DuplicatesScreenProps } from "./duplicates";
export { CollectionsIntro, OverviewIntro, ProjectsIntro, ScreenshotsIntro, type OverviewIntroProps } from "./intros";
export { ScreenshotsReconnect, ScreenshotsSyncStatus } from "./screenshots";
export { SmartPanel, smartTabTarget, type SmartPanelProps } from "./SmartPanel";
