// One set of identical files: how much it holds and could free, its copies, the choice of the copy to keep and
// the button that sends the others to the Trash after the usual confirmation.
import { memo } from "react";
import { ThumbnailImage } from "../captures";
import { useDialogActions } from "../dialogs";
import { useI18n } from "../i18n";
import { captureLocation } from "../inspector";
import {
  duplicateFiles,
  pixelSizeText,
  sourceTitleOf,
  useLibraryActions,
  useLibraryIndex,
  useMetadata,
  useScreenshots,
  type Capture,
  type DuplicateGroup as Group,
} from "../library";
import { groupMaxWidth } from "./layout";

interface DuplicateCopyProps {
  capture: Capture;
  isKept: boolean;
  isExtra: boolean;
  keep: () => void;
  /** The copy of the set that is the same file on disk as this one, when there is one. */
  sameFileAs?: Capture;
}

export function DuplicateCopy({ capture, isKept, isExtra, keep, sameFileAs }: DuplicateCopyProps) {
  const { t, formatRelative, formatBytes } = useI18n();
  const { openCapture, revealCapture } = useLibraryActions();
  const { metadataFor } = useMetadata();
  const location = { index: useLibraryIndex().index, screenshots: useScreenshots() };
  const name = capture.filename;
  const facts = [
    sourceTitleOf(capture, metadataFor(capture.id)),
    formatRelative(capture.capturedAt),
    pixelSizeText(capture),
    formatBytes(capture.fileSize),
  ].filter((fact): fact is string => !!fact);
  const className = `duplicate-copy${isKept ? " is-kept" : ""}${isExtra ? " is-extra" : ""}`;
  return (
    <div className={className}>
      <div
        className="duplicate-preview"
        title={t("containers.duplicates.doubleClickToOpen")}
        onDoubleClick={() => void openCapture(capture.id)}
      >
        <ThumbnailImage capture={capture} size="inspector" />
        {isKept && <span className="duplicate-badge">{t("containers.duplicates.keepBadge")}</span>}
      </div>
      <div className="duplicate-details">
        <p className="duplicate-name" title={name}>
          {name}
        </p>
        <p className="duplicate-location" title={capture.path}>
          {captureLocation(capture, location)}
        </p>
        <p className="duplicate-facts">{facts.join(" \u00b7 ")}</p>
        {sameFileAs && (
          <p className="duplicate-same-file">{t("containers.duplicates.sameFileAs", { name: sameFileAs.filename })}</p>
        )}
      </div>
      <div className="duplicate-actions">
        <button
          type="button"
          className="dialog-button"
          aria-label={t("containers.duplicates.openFile", { name })}
          onClick={() => void openCapture(capture.id)}
        >
          {t("containers.open")}
        </button>
        <button
          type="button"
          className="dialog-button"
          aria-label={t("containers.duplicates.showFile", { name })}
          onClick={() => void revealCapture(capture.id)}
        >
          {t("containers.showInFileExplorer")}
        </button>
      </div>
      <button
        type="button"
        className={isKept ? "dialog-button is-primary duplicate-keep" : "dialog-button duplicate-keep"}
        aria-pressed={isKept}
        aria-label={t(isKept ? "containers.duplicates.keepingFile" : "containers.duplicates.keepFile", { name })}
        disabled={isKept}
        onClick={keep}
      >
        {t(isKept ? "containers.duplicates.keepingButton" : "containers.duplicates.keepThis")}
      </button>
    </div>
  );
}

export interface DuplicateGroupProps {
  group: Group;
  keeperId: string | undefined;
  keep: (hash: string, id: string) => void;
}

export const DuplicateGroup = memo(function DuplicateGroup({ group, keeperId, keep }: DuplicateGroupProps) {
  const { t, tn, formatBytes } = useI18n();
  const { beginRecycle } = useDialogActions();
  const { hash, fileSize, captures, sameFileAs } = group;
  const keeper = captures.find((capture) => capture.id === keeperId);
  const extras = keeper ? captures.filter((capture) => capture.id !== keeper.id) : [];
  const titleId = `duplicate-${hash}`;
  return (
    <section className="duplicate-group" aria-labelledby={titleId} style={{ maxWidth: groupMaxWidth(captures.length) }}>
      <header className="duplicate-header">
        <div>
          <h3 id={titleId} className="duplicate-title">
            {tn("containers.duplicates.identicalCopies", captures.length)}
          </h3>
          <p className="duplicate-each">{t("containers.duplicates.each", { size: formatBytes(fileSize) })}</p>
        </div>
        <p className="duplicate-freed">
          {t("containers.duplicates.couldBeFreed", { size: formatBytes(fileSize * (duplicateFiles(group) - 1)) })}
        </p>
      </header>
      <div className="duplicate-copies">
        {captures.map((capture) => (
          <DuplicateCopy
            key={capture.id}
            capture={capture}
            isKept={capture === keeper}
            isExtra={keeper !== undefined && capture !== keeper}
            keep={() => keep(hash, capture.id)}
            sameFileAs={sameFileAs.get(capture.id)}
          />
        ))}
      </div>
      <footer className="duplicate-footer">
        <p className="duplicate-guidance" role="status">
          {keeper
            ? t("containers.duplicates.keeping", { name: keeper.filename })
            : t("containers.duplicates.chooseKeeper")}
        </p>
        <button
          type="button"
          className={extras.length > 0 ? "dialog-button is-danger" : "dialog-button"}
          disabled={extras.length === 0}
          onClick={() =>
            beginRecycle(
              extras.map((capture) => capture.id),
              keeper?.id,
              "duplicates",
            )
          }
        >
          {extras.length > 1
            ? tn("containers.duplicates.moveExtras", extras.length)
            : t("containers.duplicates.moveExtra")}
        </button>
      </footer>
    </section>
  );
});
