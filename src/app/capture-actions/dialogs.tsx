// The capture dialogs and the one host that mounts every dialog the data hub asks for, in stacking order.
import { useId, useMemo, type ReactNode } from "react";
import { MessageDialog, Modal, PromptDialog, useDialogActions, useDialogTargets } from "../dialogs";
import { useI18n } from "../i18n";
import { baseName, useLibraryActions, useLibraryIndex, useMessages, type Capture, type Via } from "../library";
import { trackEvent } from "../statistics";

export interface AddTagDialogProps {
  ids: readonly string[];
  onDone: () => void;
}

export function AddTagDialog({ ids, onDone }: AddTagDialogProps) {
  const { t, tn } = useI18n();
  const { addTag } = useLibraryActions();
  return (
    <PromptDialog
      title={ids.length > 1 ? tn("content.tag.titleMany", ids.length) : t("content.tag.title")}
      message={t("content.tag.message")}
      fieldLabel={t("content.tag.field")}
      confirmTitle={t("content.tag.confirm")}
      onConfirm={(text) => {
        addTag(ids, text);
        // Counted once for every capture the prompt acted on, those that had the tag already among them.
        trackEvent({ name: "tag_changed", props: { action: "added", via: "batch" } }, ids.length);
        onDone();
      }}
      onCancel={onDone}
    />
  );
}

function RenamePrompt({ capture, via }: { capture: Capture; via: Via }) {
  const { t } = useI18n();
  const { renameCapture } = useLibraryActions();
  const { endRename } = useDialogActions();
  return (
    <PromptDialog
      title={t("content.rename.title")}
      message={t("content.rename.message")}
      fieldLabel={t("content.rename.field")}
      confirmTitle={t("content.rename.confirm")}
      initialValue={baseName(capture.filename)}
      onConfirm={async (name) => {
        const failure = await renameCapture(capture.id, name, via);
        if (failure) return failure;
        endRename();
        return null;
      }}
      onCancel={endRename}
    />
  );
}

/** The rename prompt for the hub's rename target; a failure stays in the prompt. */
export function RenameDialog() {
  const { rename } = useDialogTargets();
  const { captureById } = useLibraryIndex();
  const capture = rename ? captureById.get(rename.id) : undefined;
  return rename && capture ? <RenamePrompt key={capture.id} capture={capture} via={rename.via} /> : null;
}

const FOCUS_AFTER_RECYCLE = [".capture-grid", ".capture-list", ".duplicates-view"];

function recycleFallback(): HTMLElement | null {
  for (const selector of FOCUS_AFTER_RECYCLE) {
    const found = document.querySelector<HTMLElement>(selector);
    if (found) return found;
  }
  return null;
}

/** The confirmation before captures go to the Trash, shown while the hub holds targets that still exist. */
export function RecycleDialog() {
  const { t, tn } = useI18n();
  const { recycle } = useDialogTargets();
  const { endRecycle } = useDialogActions();
  const { recycleCaptures } = useLibraryActions();
  const { captureById } = useLibraryIndex();
  const recycleTargets = useMemo(
    () => recycle.ids.map((id) => captureById.get(id)).filter((capture): capture is Capture => !!capture),
    [recycle.ids, captureById],
  );
  const titleId = useId();
  const count = recycleTargets.length;
  if (count === 0) return null;
  const title =
    count === 1
      ? t("content.recycle.confirmTitle", { name: recycleTargets[0].filename })
      : tn("content.recycle.confirmTitleMany", count);
  const confirm = () => {
    const ids = recycleTargets.map((capture) => capture.id);
    endRecycle();
    void recycleCaptures(ids, recycle.keep, recycle.via);
  };
  return (
    <Modal className="recycle-dialog" labelledBy={titleId} onCancel={endRecycle} fallbackFocus={recycleFallback}>
      <h2 id={titleId} className="dialog-title">
        {title}
      </h2>
      <p className="dialog-message">{tn("content.recycle.confirmMessage", count)}</p>
      <div className="dialog-buttons">
        <button type="button" className="dialog-button" onClick={endRecycle}>
          {t("content.recycle.cancel")}
        </button>
        <button type="button" className="dialog-button is-danger" data-autofocus onClick={confirm}>
          {t("content.recycle.confirm")}
        </button>
      </div>
    </Modal>
  );
}

const NOTICE_TITLES: Readonly<Record<string, string>> = {
  "Action needed": "content.notice.actionNeeded",
  "Capture not found": "content.notice.captureNotFound",
  "Can’t open the capture": "content.notice.cannotOpen",
  "Can’t show the capture": "content.notice.cannotShow",
};

function MessageDialogs() {
  const { t, nativeText } = useI18n();
  const { errorMessage, notice } = useMessages();
  const { clearError, clearNotice } = useLibraryActions();
  if (errorMessage !== null) {
    return <MessageDialog title={t("content.error.title")} message={nativeText(errorMessage)} onClose={clearError} />;
  }
  if (!notice) return null;
  const titleKey = NOTICE_TITLES[notice.title];
  return (
    <MessageDialog
      title={titleKey ? t(titleKey) : notice.title}
      message={nativeText(notice.message)}
      onClose={clearNotice}
    />
  );
}

export interface LibraryDialogHostProps {
  /** The project editor and the delete-project question. */
  projectDialogs?: ReactNode;
  /** The collection editor and the delete-collection question. */
  collectionDialogs?: ReactNode;
  /** The rule editor, the rule scope question and the delete-rule question. */
  ruleDialogs?: ReactNode;
}

/** Mounted once by the library window; later dialogs lie above earlier ones. */
export function LibraryDialogHost({ projectDialogs, collectionDialogs, ruleDialogs }: LibraryDialogHostProps) {
  const { tagTargets } = useDialogTargets();
  const { endAddTag } = useDialogActions();
  return (
    <>
      <RenameDialog />
      {tagTargets && <AddTagDialog ids={tagTargets} onDone={endAddTag} />}
      {projectDialogs}
      {collectionDialogs}
      <RecycleDialog />
      {ruleDialogs}
      <MessageDialogs />
    </>
  );
}
