// The capture grid and list, their shared selection model, thumbnails and the view-mode switch.
import "./captures.css";
export { CaptureCard, titleParts } from "./CaptureCard";
export { CaptureGrid, type CaptureGridProps } from "./CaptureGrid";
export { CaptureList, CaptureListRow } from "./CaptureList";
export { CaptureMenuSlot, SelectionAnnouncer, useClock, type CaptureMenuProps } from "./container";
export * from "./geometry";
export { THUMBNAIL_DELAY_MS, ThumbnailImage, type ThumbnailImageProps } from "./ThumbnailImage";
export { captureElement, useCaptureNavigation, type CaptureNavigation } from "./useCaptureNavigation";
export { ViewModeSwitch, readViewMode, useViewMode, type ViewMode } from "./viewMode";
