// The question before a project is deleted: an empty project goes at once; one with captures asks whether they go
// back to the Glimbra folder or to the Trash. Files the program does not manage are never touched.
import { InfoIcon } from "@phosphor-icons/react";
import { useEffect, useId, useState } from "react";
import { DangerButtons, Modal, radioGroupKeys, radioTabIndex } from "../dialogs";
import { useNavigation } from "../frame";
import { useI18n } from "../i18n";
import { useDialogActions } from "../dialogs";
import { useLibraryActions, useLibraryIndex, type Project } from "../library";

export interface DeleteOptionProps {
  title: string;
  text: string;
  detailLabel: string;
  detail: string;
  chosen: boolean;
  destructive?: boolean;
  tabStop: boolean;
  onChoose: () => void;
}

export function DeleteOption({
  title,
  text,
  detailLabel,
  detail,
  chosen,
  destructive = false,
  tabStop,
  onChoose,
}: DeleteOptionProps) {
  const classes = ["delete-option"];
  if (destructive) classes.push("is-destructive");
  return (
    <button
      type="button"
      role="radio"
      className={classes.join(" ")}
      aria-checked={chosen}
      tabIndex={tabStop ? 0 : -1}
      onClick={onChoose}
    >
      <span className="delete-option-mark" aria-hidden="true" />
      <span className="delete-option-text">
        <span className="delete-option-title">{title}</span>
        <span className="delete-option-body">{text}</span>
        <span className="delete-option-detail">
          <span className="delete-option-detail-label">{detailLabel}</span> {detail}
        </span>
      </span>
    </button>
  );
}

type Choice = "keep" | "recycle" | null;

export function DeleteProjectDialog({ project }: { project: Project }) {
  const { t, tn } = useI18n();
  const { index } = useLibraryIndex();
  const { unmanagedFiles, deleteProject } = useLibraryActions();
  const { endDeleteProject } = useDialogActions();
  const { view, navigate } = useNavigation();
  const titleId = useId();
  const groupId = useId();
  const [unmanaged, setUnmanaged] = useState<number | null>(null);
  const [choice, setChoice] = useState<Choice>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let alive = true;
    unmanagedFiles(project.id).then((files) => {
      if (alive) setUnmanaged(files.length);
    });
    return () => {
      alive = false;
    };
  }, [project.id, unmanagedFiles]);

  const count = index.captures.filter((capture) => capture.projectName === project.name).length;

  async function remove(keepCaptures: boolean) {
    setBusy(true);
    const deleted = await deleteProject(project.id, keepCaptures);
    setBusy(false);
    endDeleteProject();
    const shown = view.kind === "project" && (view.id === project.id || view.name === project.name);
    if (deleted && shown) navigate({ kind: "projects" });
  }

  const note = unmanaged !== null && unmanaged > 0 && (
    <p className="delete-note">
      <InfoIcon size={15} weight="fill" aria-hidden="true" />
      <span>{tn("containers.project.unmanagedNote", unmanaged, { name: project.name })}</span>
    </p>
  );

  if (count === 0) {
    return (
      <Modal className="delete-dialog is-narrow" labelledBy={titleId} onCancel={endDeleteProject}>
        <h2 id={titleId} className="dialog-title">
          {t("containers.project.deleteTitle")}
        </h2>
        <p className="dialog-message">{t("containers.project.emptyMessage")}</p>
        {note}
        <DangerButtons
          cancelLabel={t("containers.cancel")}
          confirmLabel={t("containers.project.delete")}
          disabled={busy}
          onCancel={endDeleteProject}
          onConfirm={() => void remove(true)}
        />
      </Modal>
    );
  }

  const folder = index.rootFriendlyPath || t("containers.glimbraFolder");
  return (
    <Modal className="delete-dialog" labelledBy={titleId} onCancel={endDeleteProject}>
      <h2 id={titleId} className="dialog-title">
        {t("containers.project.deleteTitle")}
      </h2>
      <p className="dialog-message">{tn("containers.project.chooseMessage", count, { name: project.name })}</p>
      <span id={groupId} className="visually-hidden">
        {t("containers.project.deleteOptions")}
      </span>
      <div className="delete-options" role="radiogroup" aria-labelledby={groupId} onKeyDown={radioGroupKeys}>
        <DeleteOption
          title={t("containers.project.keepTitle")}
          text={t("containers.project.keepText")}
          detailLabel={t("containers.project.destination")}
          detail={folder}
          chosen={choice === "keep"}
          tabStop={radioTabIndex(choice === "keep", true, choice !== null) === 0}
          onChoose={() => setChoice("keep")}
        />
        <DeleteOption
          title={t("containers.project.recycleTitle")}
          text={t("containers.project.recycleText")}
          detailLabel={t("containers.project.movedTo")}
          detail={t("containers.project.recycleDetail")}
          chosen={choice === "recycle"}
          destructive
          tabStop={radioTabIndex(choice === "recycle", false, choice !== null) === 0}
          onChoose={() => setChoice("recycle")}
        />
      </div>
      {note}
      <DangerButtons
        cancelLabel={t("containers.cancel")}
        confirmLabel={t("containers.project.delete")}
        disabled={choice === null || busy}
        onCancel={endDeleteProject}
        onConfirm={() => void remove(choice === "keep")}
      />
    </Modal>
  );
}
