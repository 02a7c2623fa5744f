// The Duplicates section's body: the sets of identical files, their copies and the choice of the one to keep.
import "./duplicates.css";
export { DuplicateCopy, DuplicateGroup, type DuplicateGroupProps } from "./DuplicateGroup";
export { DuplicatesView } from "./DuplicatesView";
export * from "./layout";
