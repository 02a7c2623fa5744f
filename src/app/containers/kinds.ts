// How each kind of container behaves on cards and rows: its list's name, where opening goes, what F2 edits, its
// menu and its drop key; and the menus of a project and a collection.
import { useMemo } from "react";
import type { MenuItem } from "../dialogs";
import { collectionDropKey, projectDropKey } from "../drag";
import { useNavigation, type View } from "../frame";
import { t, useI18n } from "../i18n";
import { useLibrary, type Library } from "../library";
import type { ContainerItem, ContainerKind } from "./models";

export interface ContainerKindBehaviour {
  listLabel: string;
  open(item: ContainerItem): void;
  /** Null for kinds without an editor. */
  edit: ((item: ContainerItem) => void) | null;
  menuItems(item: ContainerItem): MenuItem[];
  dropKey(item: ContainerItem): string | undefined;
}

type ProjectActions = Pick<Library, "beginEditProject" | "revealProject" | "beginDeleteProject">;
type CollectionActions = Pick<Library, "beginEditCollection" | "beginDeleteCollection">;

/** The menu of a project; `open` adds the item that opens it (the projects screen has it, the sidebar not). */
export function projectMenuItems(id: string, hub: ProjectActions, open?: () => void): MenuItem[] {
  return [
    ...(open ? [{ label: t("containers.open"), onSelect: open }] : []),
    { label: t("containers.project.editMenu"), onSelect: () => hub.beginEditProject(id) },
    { label: t("containers.showInFileExplorer"), onSelect: () => void hub.revealProject(id) },
    { separator: true },
    { label: t("containers.project.deleteMenu"), onSelect: () => hub.beginDeleteProject(id), isDestructive: true },
  ];
}

export function collectionMenuItems(id: string, hub: CollectionActions, open?: () => void): MenuItem[] {
  return [
    ...(open ? [{ label: t("containers.open"), onSelect: open }] : []),
    { label: t("containers.collection.editMenu"), onSelect: () => hub.beginEditCollection(id) },
    { separator: true },
    {
      label: t("containers.collection.deleteMenu"),
      onSelect: () => hub.beginDeleteCollection(id),
      isDestructive: true,
    },
  ];
}

function viewOf(kind: ContainerKind, item: ContainerItem): View {
  switch (kind) {
    case "project":
      return { kind: "project", name: item.name, id: item.id };
    case "collection":
      return { kind: "collection", id: item.id };
    case "source":
      return { kind: "source", key: item.id };
  }
}

export function useContainerKind(kind: ContainerKind): ContainerKindBehaviour {
  const { navigate } = useNavigation();
  const { locale } = useI18n();
  const hub = useLibrary();
  const { beginEditProject, revealProject, beginDeleteProject, beginEditCollection, beginDeleteCollection } = hub;
  return useMemo(() => {
    const open = (item: ContainerItem) => navigate(viewOf(kind, item));
    const projects = { beginEditProject, revealProject, beginDeleteProject };
    const collections = { beginEditCollection, beginDeleteCollection };
    switch (kind) {
      case "project":
        return {
          listLabel: t("containers.projects.title"),
          open,
          edit: (item) => beginEditProject(item.id),
          menuItems: (item) => projectMenuItems(item.id, projects, () => open(item)),
          dropKey: (item) => projectDropKey(item.name),
        };
      case "collection":
        return {
          listLabel: t("containers.collections.title"),
          open,
          edit: (item) => beginEditCollection(item.id),
          menuItems: (item) => collectionMenuItems(item.id, collections, () => open(item)),
          dropKey: (item) => collectionDropKey(item.id),
        };
      case "source":
        return {
          listLabel: t("containers.sources.title"),
          open,
          edit: null,
          menuItems: (item) => [{ label: t("containers.open"), onSelect: () => open(item) }],
          dropKey: () => undefined,
        };
    }
    // The language is a dependency the hook rules cannot see: the list's name is a translated text.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [
    kind,
    locale,
    navigate,
    beginEditProject,
    revealProject,
    beginDeleteProject,
    beginEditCollection,
    beginDeleteCollection,
  ]);
}
