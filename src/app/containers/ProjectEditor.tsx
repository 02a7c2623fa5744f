// The dialog that creates a project folder, or renames and restyles one.
import { useId, useRef, useState, type FormEvent } from "react";
import { Modal } from "../dialogs";
import { useNavigation } from "../frame";
import { useI18n } from "../i18n";
import { useDialogActions } from "../dialogs";
import { useLibraryActions, useLibraryIndex, type Appearance, type Project } from "../library";
import { AppearancePicker } from "./AppearancePicker";
import { EditorPreview, NameField } from "./EditorPreview";
import { PROJECT_LOOK } from "./models";

export interface ProjectEditorProps {
  /** The project to edit; none to create one. */
  project: Project | null;
  /** When creating: the capture to move into the new project. */
  moveCaptureId?: string;
}

export function ProjectEditor({ project, moveCaptureId }: ProjectEditorProps) {
  const { t } = useI18n();
  const hub = { ...useLibraryActions(), ...useDialogActions() };
  const { index } = useLibraryIndex();
  const { navigate } = useNavigation();
  const titleId = useId();
  const fieldId = useId();
  const [name, setName] = useState(project?.name ?? "");
  const [appearance, setAppearance] = useState<Appearance>(project?.appearance ?? PROJECT_LOOK);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // A second Enter may come before the busy mark has rendered.
  const busyRef = useRef(false);
  const trimmed = name.trim();
  const close = hub.endProjectEditor;

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (trimmed === "" || busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    let failure: string | null;
    if (project) {
      failure = await hub.updateProject(project.id, name, appearance);
    } else {
      const reply = await hub.createProject(name, appearance, moveCaptureId ?? null);
      failure = "error" in reply ? reply.error : null;
      if (!("error" in reply) && moveCaptureId === undefined)
        navigate({ kind: "project", name: reply.name, id: reply.id });
    }
    busyRef.current = false;
    setBusy(false);
    if (failure) setError(failure);
    else close();
  }

  const folder = index.rootFriendlyPath || t("containers.glimbraFolder");
  const shownName = trimmed === "" ? t("containers.project.namePlaceholder") : trimmed;
  return (
    <Modal className="container-editor" labelledBy={titleId} onCancel={close}>
      <form onSubmit={submit}>
        <h2 id={titleId} className="dialog-title">
          {project ? t("containers.project.edit") : t("containers.project.new")}
        </h2>
        <p className="dialog-message">
          {project ? t("containers.project.editMessage") : t("containers.project.createMessage")}
        </p>
        <EditorPreview
          appearance={appearance}
          name={trimmed}
          placeholder={t("containers.project.namePlaceholder")}
          line={`${folder} / ${shownName}`}
        />
        <NameField
          id={fieldId}
          value={name}
          placeholder={t("containers.project.nameExample")}
          error={error}
          onChange={(value) => {
            setName(value);
            setError(null);
          }}
        />
        <AppearancePicker idPrefix="project" appearance={appearance} onChange={setAppearance} />
        <div className="dialog-buttons">
          {project && (
            <button
              type="button"
              className="text-button is-danger editor-leading"
              onClick={() => {
                close();
                hub.beginDeleteProject(project.id);
              }}
            >
              {t("containers.project.delete")}
            </button>
          )}
          <button type="button" className="dialog-button" onClick={close}>
            {t("containers.cancel")}
          </button>
          <button type="submit" className="dialog-button is-primary" disabled={trimmed === "" || busy}>
            {project ? t("containers.save") : t("containers.project.create")}
          </button>
        </div>
      </form>
    </Modal>
  );
}
