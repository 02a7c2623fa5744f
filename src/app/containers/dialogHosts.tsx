// The project and collection dialogs as the dialog host mounts them: each exists while the hub asks for it and
// its project or collection exists, mounted afresh per project or collection.
import { useEffect } from "react";
import { useDialogActions, useDialogTargets } from "../dialogs";
import { useLibraryModels } from "../library";
import { CollectionEditor } from "./CollectionEditor";
import { DeleteCollectionDialog } from "./DeleteCollectionDialog";
import { DeleteProjectDialog } from "./DeleteProjectDialog";
import { ProjectEditor } from "./ProjectEditor";

export function ProjectDialogs() {
  const { projectEditor, deleteProjectId } = useDialogTargets();
  const { endProjectEditor } = useDialogActions();
  const { library } = useLibraryModels();
  const deleteTarget =
    deleteProjectId === null ? null : (library.projects.find((project) => project.id === deleteProjectId) ?? null);
  const edited =
    projectEditor?.mode === "edit"
      ? (library.projects.find((project) => project.id === projectEditor.projectId) ?? null)
      : null;
  const isGone = projectEditor?.mode === "edit" && edited === null;
  useEffect(() => {
    if (isGone) endProjectEditor();
  }, [isGone, endProjectEditor]);
  return (
    <>
      {projectEditor?.mode === "create" && (
        <ProjectEditor key="new" project={null} moveCaptureId={projectEditor.moveCaptureId} />
      )}
      {edited && <ProjectEditor key={edited.id} project={edited} />}
      {deleteTarget && <DeleteProjectDialog key={deleteTarget.id} project={deleteTarget} />}
    </>
  );
}

export function CollectionDialogs() {
  const { collectionEditor, deleteCollectionId } = useDialogTargets();
  const { endCollectionEditor } = useDialogActions();
  const { library } = useLibraryModels();
  const deleteCollectionTarget =
    deleteCollectionId === null ? null : (library.collections.find((model) => model.id === deleteCollectionId) ?? null);
  const edited =
    collectionEditor?.mode === "edit"
      ? (library.collections.find((model) => model.id === collectionEditor.id) ?? null)
      : null;
  const isGone = collectionEditor?.mode === "edit" && edited === null;
  useEffect(() => {
    if (isGone) endCollectionEditor();
  }, [isGone, endCollectionEditor]);
  return (
    <>
      {collectionEditor?.mode === "create" && (
        <CollectionEditor key="new" collection={null} captureIds={collectionEditor.captureIds} />
      )}
      {edited && <CollectionEditor key={edited.id} collection={edited} />}
      {deleteCollectionTarget && (
        <DeleteCollectionDialog key={deleteCollectionTarget.id} collection={deleteCollectionTarget} />
      )}
    </>
  );
}
