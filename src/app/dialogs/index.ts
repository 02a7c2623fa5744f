// Shared dialogs and menus, and the rules for where focus goes when they go away.
import "./dialogs.css";
export { Modal, type ModalProps } from "./Modal";
export { DangerButtons, type DangerButtonsProps } from "./DangerButtons";
export { MessageDialog, type MessageDialogProps } from "./MessageDialog";
export { PromptDialog, type PromptDialogProps } from "./PromptDialog";
export {
  PopupMenu,
  type MenuAction,
  type MenuItem,
  type MenuSeparator,
  type MenuSubmenu,
  type PopupMenuProps,
} from "./PopupMenu";
export { placeMenu, type Point } from "./placement";
export {
  controlAfterWork,
  defaultFocusTarget,
  focusIfLost,
  focusIsLost,
  focusSnapshot,
  registerMenuOpener,
  restoreFocus,
  useFocusRestore,
  useFocusReturn,
  type FocusSnapshot,
} from "./focus";
export { hasCommandModifier } from "./modifiers";
export { isTabKey, stepTab } from "./tabOrder";
export { radioGroupKeys, radioTabIndex } from "./radioGroup";
export { openDialogRestoringFocus } from "./folderPicker";
export {
  DialogProvider,
  useDialogActions,
  useDialogTargets,
  type CollectionEditor,
  type DialogActions,
  type DialogTargets,
  type ProjectEditor,
  type RecycleRequest,
} from "./DialogProvider";
