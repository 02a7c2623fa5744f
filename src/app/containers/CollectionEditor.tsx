// The dialog that creates a collection, with the captures to add to it, or renames and restyles one.
import { useId, useRef, useState, type FormEvent } from "react";
import { Modal } from "../dialogs";
import { useNavigation } from "../frame";
import { useI18n } from "../i18n";
import { useDialogActions } from "../dialogs";
import { useLibraryActions, type Appearance, type CollectionModel } from "../library";
import { AppearancePicker } from "./AppearancePicker";
import { EditorPreview, NameField } from "./EditorPreview";
import { COLLECTION_LOOK } from "./models";

export interface CollectionEditorProps {
  /** The collection to edit; none to create one. */
  collection: CollectionModel | null;
  /** When creating: the captures to add. */
  captureIds?: readonly string[];
}

export function CollectionEditor({ collection, captureIds = [] }: CollectionEditorProps) {
  const { t, tn } = useI18n();
  const hub = { ...useLibraryActions(), ...useDialogActions() };
  const { navigate } = useNavigation();
  const titleId = useId();
  const fieldId = useId();
  const [name, setName] = useState(collection?.name ?? "");
  const [appearance, setAppearance] = useState<Appearance>(collection?.appearance ?? COLLECTION_LOOK);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const trimmed = name.trim();
  const close = hub.endCollectionEditor;

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busyRef.current) return;
    if (trimmed === "") {
      setError(t("containers.collection.nameMissing"));
      return;
    }
    busyRef.current = true;
    setBusy(true);
    let failure: string | null;
    if (collection) {
      failure = await hub.updateCollection(collection.id, name, appearance);
    } else {
      const reply = await hub.createCollection(name, appearance, captureIds);
      failure = "error" in reply ? reply.error : null;
      if (!("error" in reply) && captureIds.length === 0) navigate({ kind: "collection", id: reply.id });
    }
    busyRef.current = false;
    setBusy(false);
    if (failure) setError(failure);
    else close();
  }

  let message: string;
  if (collection) message = t("containers.collection.editMessage");
  else if (captureIds.length === 1) message = t("containers.collection.addOne");
  else if (captureIds.length > 1) message = tn("containers.collection.addMany", captureIds.length);
  else message = t("containers.collection.createMessage");
  const count = collection ? collection.captureCount : captureIds.length;

  return (
    <Modal className="container-editor" labelledBy={titleId} onCancel={close}>
      <form onSubmit={submit}>
        <h2 id={titleId} className="dialog-title">
          {collection ? t("containers.collection.edit") : t("containers.collection.new")}
        </h2>
        <p className="dialog-message">{message}</p>
        <EditorPreview
          appearance={appearance}
          name={trimmed}
          placeholder={t("containers.collection.namePlaceholder")}
          line={tn("containers.captureCount", count)}
        />
        <NameField
          id={fieldId}
          value={name}
          placeholder={t("containers.collection.nameExample")}
          error={error}
          onChange={(value) => {
            setName(value);
            setError(null);
          }}
        />
        <AppearancePicker idPrefix="collection" appearance={appearance} onChange={setAppearance} />
        <div className="dialog-buttons">
          <button type="button" className="dialog-button" onClick={close}>
            {t("containers.cancel")}
          </button>
          <button type="submit" className="dialog-button is-primary" disabled={trimmed === "" || busy}>
            {collection ? t("containers.save") : t("containers.collection.create")}
          </button>
        </div>
      </form>
    </Modal>
  );
}
