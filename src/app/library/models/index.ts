// The page's pure models over captures and their side records.
export * from "./collections";
export * from "./describe";
export * from "./duplicates";
export * from "./metadata";
export * from "./metadataChanges";
export * from "./recycle";
export * from "./rules";
export * from "./selection";
export * from "./sources";
export * from "./text";
export * from "./views";
