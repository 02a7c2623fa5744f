// The question before a collection is deleted; its captures and files stay as they are.
import { useId, useState } from "react";
import { DangerButtons, Modal, useDialogActions } from "../dialogs";
import { useNavigation } from "../frame";
import { useI18n } from "../i18n";
import { useLibraryActions, type CollectionModel } from "../library";

export function DeleteCollectionDialog({ collection }: { collection: CollectionModel }) {
  const { t } = useI18n();
  const { endDeleteCollection } = useDialogActions();
  const { deleteCollection } = useLibraryActions();
  const { view, navigate } = useNavigation();
  const titleId = useId();
  const [busy, setBusy] = useState(false);

  async function remove() {
    setBusy(true);
    const deleted = await deleteCollection(collection.id);
    setBusy(false);
    endDeleteCollection();
    if (deleted && view.kind === "collection" && view.id === collection.id) navigate({ kind: "collections" });
  }

  return (
    <Modal className="delete-dialog is-narrow" labelledBy={titleId} onCancel={endDeleteCollection}>
      <h2 id={titleId} className="dialog-title">
        {t("containers.collection.deleteTitle", { name: collection.name })}
      </h2>
      <p className="dialog-message">{t("containers.collection.deleteMessage")}</p>
      <DangerButtons
        cancelLabel={t("containers.cancel")}
        confirmLabel={t("containers.collection.delete")}
        disabled={busy}
        onCancel={endDeleteCollection}
        onConfirm={() => void remove()}
      />
    </Modal>
  );
}
