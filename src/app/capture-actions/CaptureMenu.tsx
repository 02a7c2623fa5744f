// The context menu of one capture, or of the selection when it was opened on one of several selected captures.
import { PopupMenu, useDialogActions, type MenuItem, type Point } from "../dialogs";
import { useNavigation } from "../frame";
import { useI18n } from "../i18n";
import {
  baseName,
  dragSetOf,
  favoriteMenuLabel,
  isAllFavorite,
  useLibraryActions,
  useLibraryIndex,
  useLibraryModels,
  useMetadata,
  useSelection,
  type Capture,
} from "../library";
import { collectionToggleItems, moveToProjectItems } from "./menuItems";

export interface CaptureMenuProps {
  captureId: string;
  /** The display order, so that the selected captures are acted on in the order they are shown. */
  order: readonly string[];
  at: Point;
  onClose: () => void;
}

function ignore(): void {}

export function CaptureMenu({ captureId, order, at, onClose }: CaptureMenuProps) {
  const { t, tn } = useI18n();
  const hub = {
    ...useLibraryIndex(),
    ...useLibraryModels(),
    ...useMetadata(),
    ...useSelection(),
    ...useLibraryActions(),
    ...useDialogActions(),
  };
  const { view } = useNavigation();
  const capture = hub.captureById.get(captureId);
  if (!capture) return null;

  const targets = dragSetOf(hub.selection, captureId, order)
    .map((id) => hub.captureById.get(id))
    .filter((found): found is Capture => !!found);
  const ids = targets.map((target) => target.id);
  const n = ids.length;
  const several = n > 1;
  const label = (one: string, many: string) => (several ? tn(many, n) : t(one));
  const openCollection =
    view.kind === "collection" ? hub.library.collections.find((model) => model.id === view.id) : undefined;

  const items: MenuItem[] = [
    { label: t("content.menu.open"), onSelect: () => void hub.openCapture(captureId) },
    { label: t("content.menu.reveal"), onSelect: () => void hub.revealCapture(captureId) },
    { separator: true },
    {
      label: favoriteMenuLabel(ids, hub.metadata),
      onSelect: () => hub.setFavorites(ids, !isAllFavorite(ids, hub.metadata), "menu"),
    },
    { label: label("content.menu.addTag", "content.menu.addTagMany"), onSelect: () => hub.beginAddTag(ids) },
    { label: t("content.menu.rename"), isDisabled: several, onSelect: () => hub.beginRename(captureId, "menu") },
    {
      label: label("content.menu.moveToProject", "content.menu.moveToProjectMany"),
      submenu: moveToProjectItems(hub, targets),
    },
    {
      label: label("content.menu.addToCollection", "content.menu.addToCollectionMany"),
      submenu: collectionToggleItems(hub, ids),
    },
  ];
  if (openCollection) {
    items.push({
      label: label("content.menu.removeFromCollection", "content.menu.removeFromCollectionMany"),
      onSelect: () => void hub.removeFromCollection(openCollection.id, ids, "menu"),
    });
  }
  items.push(
    {
      label: t("content.menu.copyPath"),
      onSelect: () => {
        navigator.clipboard?.writeText(capture.path).catch(ignore);
      },
    },
    { separator: true },
    {
      label: label("content.recycle.action", "content.recycle.actionMany"),
      isDestructive: true,
      onSelect: () => hub.beginRecycle(ids),
    },
  );

  const menuLabel = several
    ? tn("content.menu.labelMany", n)
    : t("content.menu.label", { name: baseName(capture.filename) });
  return <PopupMenu items={items} at={at} label={menuLabel} onClose={onClose} />;
}
