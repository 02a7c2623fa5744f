// The library's data hub, its records and the pure models the screens build on.
export {
  LibraryProvider,
  useFrameLibrary,
  useLibraryActions,
  useLibraryIndex,
  useLibraryModels,
  useMessages,
  useMetadata,
  useDuplicates,
  useRules,
  useScreenshots,
  useSelectedCapture,
  useSelection,
  type LibraryActions,
  type LibraryIndexView,
  type LibraryModelsState,
  type LibraryModelsView,
  type LibraryProviderProps,
  type MetadataView,
  type RulesView,
  type SelectionView,
} from "./LibraryProvider";
export type { Messages, Notice } from "./messageSlots";
export type { ScreenshotsView } from "./screenshotsSource";
export type { DuplicatesView } from "./duplicatesState";
export type { RuleActions, RuleEditorTarget, RuleScopeQuestion, RuleState } from "./ruleOperations";
export { runSerially } from "./serialChain";
export type { IndexState } from "./snapshot";
export * from "./models";
export type * from "./types";
