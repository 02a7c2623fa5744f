// Dragging captures onto projects and collections, or out of the window.
export {
  DRAG_THRESHOLD_PX,
  DragProvider,
  dropStateOf,
  useDrag,
  type Drag,
  type DragState,
  type PressEvent,
} from "./DragProvider";
export { DragBadge } from "./DragBadge";
export {
  collectionDropKey,
  dropKeyOf,
  dropTargetOf,
  isInvalidDrop,
  projectDropKey,
  type DropTarget,
} from "./dropTargets";
