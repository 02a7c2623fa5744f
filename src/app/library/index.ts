// The library's data hub, its records and the pure models the screens build on.
export {
  LibraryProvider,
  useFrameLibrary,
  useLibrary,
  useSelectedCapture,
  type CollectionEditor,
  type Library,
  type LibraryModelsView,
  type LibraryProviderProps,
  type Notice,
  type ProjectEditor,
  type ScreenshotsView,
} from "./LibraryProvider";
export type { RuleEditorTarget, RuleOperations, RuleScopeQuestion } from "./ruleOperations";
export { runSerially } from "./serialChain";
export type { IndexState } from "./snapshot";
export * from "./models";
export type * from "./types";
