// The screens of projects, collections and sources, their cards and rows, and the dialogs that edit them.
import "./containers.css";
export { AppearancePicker, type AppearancePickerProps } from "./AppearancePicker";
export { CollectionsOverview } from "./CollectionsOverview";
export { ContainerGrid, ContainerList, type ContainerGridProps, type ContainerListProps } from "./ContainerViews";
export { CollectionDialogs, ProjectDialogs } from "./dialogHosts";
export { collectionMenuItems, projectMenuItems, useContainerKind } from "./kinds";
export * from "./models";
export { ContainerPreview, ProjectCard } from "./ProjectCard";
export { ProjectRow } from "./ProjectRow";
export { ProjectsOverview } from "./ProjectsOverview";
export { SourcesOverview } from "./SourcesOverview";
