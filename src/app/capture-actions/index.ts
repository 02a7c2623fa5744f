// The actions on captures: the capture menu with its submenus, and the capture dialogs with their host.
import "./captureActions.css";
export { CaptureMenu, type CaptureMenuProps } from "./CaptureMenu";
export {
  AddTagDialog,
  LibraryDialogHost,
  RecycleDialog,
  RenameDialog,
  type AddTagDialogProps,
  type LibraryDialogHostProps,
} from "./dialogs";
export { collectionToggleItems, moveToProjectItems } from "./menuItems";
