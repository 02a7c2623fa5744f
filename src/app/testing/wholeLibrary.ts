// Every part of the data hub in one object, for tests that act and look across concerns; the screens read only
// the parts they show.
import { useDialogActions, useDialogTargets, type DialogActions, type DialogTargets } from "../dialogs";
import {
  useDuplicates,
  useLibraryActions,
  useLibraryIndex,
  useLibraryModels,
  useMessages,
  useMetadata,
  useRules,
  useScreenshots,
  useSelection,
  type DuplicatesView,
  type LibraryActions,
  type LibraryIndexView,
  type LibraryModelsState,
  type Messages,
  type MetadataView,
  type RulesView,
  type ScreenshotsView,
  type SelectionView,
} from "../library";

export type WholeLibrary = LibraryIndexView &
  LibraryModelsState &
  MetadataView &
  SelectionView &
  DuplicatesView &
  RulesView &
  Messages &
  LibraryActions &
  DialogTargets &
  DialogActions & { screenshots: ScreenshotsView };

export function useWholeLibrary(): WholeLibrary {
  return {
    ...useLibraryIndex(),
    ...useLibraryModels(),
    ...useMetadata(),
    ...useSelection(),
    ...useDuplicates(),
    ...useRules(),
    ...useMessages(),
    ...useLibraryActions(),
    ...useDialogTargets(),
    ...useDialogActions(),
    screenshots: useScreenshots(),
  };
}
