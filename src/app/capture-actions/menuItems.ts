// The two submenus that the capture menu and the inspector share: move to a project, and collection membership.
import type { DialogActions, MenuItem } from "../dialogs";
import { t } from "../i18n";
import {
  isScreenshotsCapture,
  membershipOf,
  type Capture,
  type LibraryActions,
  type LibraryModelsState,
} from "../library";

type MoveHub = Pick<LibraryModelsState, "library"> &
  Pick<LibraryActions, "moveCaptures"> &
  Pick<DialogActions, "beginNewProject">;
type CollectionHub = Pick<LibraryModelsState, "library"> &
  Pick<LibraryActions, "toggleMembership"> &
  Pick<DialogActions, "beginNewCollection">;

/** One item per project, the Glimbra folder itself, and a new project for a single capture. */
export function moveToProjectItems(hub: MoveHub, captures: readonly Capture[]): MenuItem[] {
  const ids = captures.map((capture) => capture.id);
  const single = captures.length === 1 ? captures[0] : null;
  const items: MenuItem[] = hub.library.projects.map((project) => ({
    label: project.name,
    isDisabled: single !== null && single.projectName === project.name,
    onSelect: () => void hub.moveCaptures(ids, project.name, "menu"),
  }));
  if (items.length > 0) items.push({ separator: true });
  items.push({
    label: t("content.menu.glimbraFolder"),
    isDisabled: single !== null && single.projectName === null && !isScreenshotsCapture(single),
    onSelect: () => void hub.moveCaptures(ids, null, "menu"),
  });
  items.push({
    label: t("content.menu.newProject"),
    isDisabled: single === null,
    onSelect: () => {
      if (single) hub.beginNewProject(single.id);
    },
  });
  return items;
}

/** One tickable item per collection (ticked when every id is in it), then a new collection for these ids. */
export function collectionToggleItems(hub: CollectionHub, ids: readonly string[]): MenuItem[] {
  const items: MenuItem[] = hub.library.collections.map((collection) => ({
    label: collection.name,
    checked: membershipOf(ids, collection) === "all",
    onSelect: () => void hub.toggleMembership(collection.id, ids, "menu"),
  }));
  if (items.length > 0) items.push({ separator: true });
  const copy = [...ids];
  items.push({ label: t("content.menu.newCollection"), onSelect: () => hub.beginNewCollection(copy) });
  return items;
}
