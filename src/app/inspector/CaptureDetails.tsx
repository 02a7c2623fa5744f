// Everything about one capture: preview, facts, source, tags, collections, notes and its actions.
import {
  ArrowSquareOutIcon,
  CloudIcon,
  FileImageIcon,
  FilePdfIcon,
  FolderIcon,
  FolderPlusIcon,
  GlobeIcon,
  InfoIcon,
  NoteIcon,
  PencilSimpleIcon,
  TrashIcon,
} from "@phosphor-icons/react";
import { useId, useState, type ReactNode } from "react";
import { useDialogActions } from "../dialogs";
import { useI18n } from "../i18n";
import { trackEvent } from "../statistics";
import {
  CAPTURE_KINDS,
  automaticKindLabel,
  baseName,
  formatLabel,
  kindLabel,
  locationText,
  partDescription,
  pixelSizeText,
  selectionDescription,
  useLibraryActions,
  useLibraryIndex,
  useScreenshots,
  type Capture,
  type CaptureKind,
  type CaptureMetadata,
  type IndexState,
  type ScreenshotsView,
} from "../library";
import { CollectionMembership } from "./CollectionMembership";
import { CopyableText, FavoriteToggle, ProjectMenuButton, SectionHeading } from "./pieces";
import { SourceField } from "./SourceField";
import { TagEditor } from "./TagEditor";
import { useSettledChange } from "./useSettledChange";

/** The capture's folder as the inspector shows it, below the root of the source it belongs to. */
export function captureLocation(capture: Capture, hub: { index: IndexState; screenshots: ScreenshotsView }): string {
  const connection = hub.screenshots.connection;
  if (capture.source === "screenshots") {
    return connection.status === "connected"
      ? locationText(capture.path, connection.path, connection.friendlyPath)
      : locationText(capture.path, "", "");
  }
  return locationText(capture.path, hub.index.rootPath, hub.index.rootFriendlyPath);
}

function Preview({ capture, onOpen }: { capture: Capture; onOpen: () => void }) {
  const { t } = useI18n();
  const { thumbUrl } = useLibraryActions();
  const address = thumbUrl(capture, "inspector");
  const [failed, setFailed] = useState<string | null>(null);
  const Placeholder = capture.format === "pdf" ? FilePdfIcon : FileImageIcon;
  const showImage = !capture.isOffline && failed !== address;
  return (
    <div
      className="inspector-preview"
      role="img"
      aria-label={t("inspector.preview.label", { title: baseName(capture.filename) })}
      title={t("inspector.preview.help")}
      onDoubleClick={onOpen}
    >
      {showImage ? (
        <img src={address} alt="" draggable={false} onError={() => setFailed(address)} />
      ) : (
        <Placeholder size={40} weight="light" aria-hidden="true" />
      )}
    </div>
  );
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="inspector-row">
      <dt className="inspector-label">{label}</dt>
      <dd className="inspector-value">{children}</dd>
    </div>
  );
}

function noteAction(before: string, after: string): "added" | "removed" | "edited" {
  if (before.trim() === "") return "added";
  return after.trim() === "" ? "removed" : "edited";
}

function reportNote(before: string, after: string): void {
  trackEvent({ name: "note_changed", props: { action: noteAction(before, after) } });
}

export interface CaptureDetailsProps {
  capture: Capture;
  metadata: CaptureMetadata;
}

/** Mount with the capture's id as key: half-typed text does not carry over to another capture. */
export function CaptureDetails({ capture, metadata }: CaptureDetailsProps) {
  const { t, formatBytes, formatNumber, formatRelative, formatDateTime } = useI18n();
  const hub = { ...useLibraryActions(), ...useDialogActions() };
  const location = { index: useLibraryIndex().index, screenshots: useScreenshots() };
  const notesId = useId();
  const kindId = useId();
  const id = capture.id;
  const update = (changes: Partial<CaptureMetadata>) => hub.updateMetadata(id, (record) => ({ ...record, ...changes }));
  const setKind = (kind: CaptureKind | "") => {
    trackEvent({ name: "metadata_changed", props: { field: "kind" } });
    hub.updateMetadata(id, (record) => {
      const { kind: _previous, ...rest } = record;
      return kind ? { ...rest, kind } : rest;
    });
  };
  const setTags = (tags: readonly string[]) => {
    if (tags.length !== metadata.tags.length) {
      const action = tags.length > metadata.tags.length ? "added" : "removed";
      trackEvent({ name: "tag_changed", props: { action, via: "inspector" } });
    }
    update({ tags });
  };
  const settleNotes = useSettledChange(id, metadata.notes, reportNote);
  const title = baseName(capture.filename);
  const size = pixelSizeText(capture);
  const part = partDescription(capture);
  const selected = selectionDescription(capture);
  const capturedByExtension = capture.embedded?.capturedAt ?? null;
  const ids = [id];

  return (
    <div className="capture-details">
      <Preview capture={capture} onOpen={() => void hub.openCapture(id)} />
      <div className="inspector-title-block">
        <div className="inspector-title-line">
          <h2 className="inspector-title">{title}</h2>
          <FavoriteToggle isFavorite={metadata.isFavorite} onToggle={() => hub.toggleFavorite(id, "inspector")} />
        </div>
        <p className="inspector-subtitle">
          {formatLabel(capture.format)} · {formatBytes(capture.fileSize)}
        </p>
        <p className="inspector-subtitle">
          {t("inspector.capturedWhen", { date: formatRelative(capture.capturedAt) })}
        </p>
        {capture.isOffline && (
          <p className="inspector-subtitle">
            <CloudIcon size={13} aria-hidden="true" /> {t("inspector.onlineOnly")}
          </p>
        )}
      </div>

      <section className="inspector-section">
        <SectionHeading icon={InfoIcon} title={t("inspector.details")} />
        <dl className="inspector-rows">
          <Row label={t("inspector.filename")}>
            <CopyableText text={capture.filename} />
          </Row>
          <Row label={t("inspector.location")}>
            <CopyableText text={captureLocation(capture, location)} copyText={capture.path} help={capture.path} />
          </Row>
          <Row label={t("inspector.project")}>
            <ProjectMenuButton capture={capture} className="inspector-link-button" help={t("inspector.project.help")}>
              {capture.projectName ?? t("inspector.project.none")}
            </ProjectMenuButton>
          </Row>
          {size && <Row label={t("inspector.dimensions")}>{size}</Row>}
          {capture.format === "pdf" && capture.pageCount ? (
            <Row label={t("inspector.pages")}>{formatNumber(capture.pageCount)}</Row>
          ) : null}
          {part && <Row label={t("inspector.part")}>{part}</Row>}
          {selected && <Row label={t("inspector.selection")}>{selected}</Row>}
          <div className="inspector-row">
            <dt className="inspector-label">
              <label htmlFor={kindId}>{t("inspector.type")}</label>
            </dt>
            <dd className="inspector-value">
              <select
                id={kindId}
                className="inspector-select"
                value={metadata.kind ?? ""}
                onChange={(event) => setKind(event.target.value as CaptureKind | "")}
              >
                <option value="">{automaticKindLabel(capture)}</option>
                <option disabled>{"\u2500\u2500\u2500\u2500\u2500\u2500"}</option>
                {CAPTURE_KINDS.map((kind) => (
                  <option key={kind} value={kind}>
                    {kindLabel(kind)}
                  </option>
                ))}
              </select>
            </dd>
          </div>
          <Row label={t("inspector.format")}>{formatLabel(capture.format)}</Row>
          <Row label={t("inspector.size")}>{formatBytes(capture.fileSize)}</Row>
          {capturedByExtension !== null && (
            <Row label={t("inspector.captured")}>{formatDateTime(capturedByExtension)}</Row>
          )}
          <Row label={t("inspector.created")}>{formatDateTime(capture.createdAt)}</Row>
          <Row label={t("inspector.modified")}>{formatDateTime(capture.modifiedAt)}</Row>
        </dl>
      </section>

      <section className="inspector-section">
        <SectionHeading icon={GlobeIcon} title={t("inspector.source")} />
        <SourceField capture={capture} metadata={metadata} update={update} />
      </section>

      <TagEditor tags={metadata.tags} onChange={setTags} />
      <CollectionMembership ids={ids} />

      <section className="inspector-section">
        <SectionHeading icon={NoteIcon} title={t("inspector.notes")} />
        <textarea
          id={notesId}
          className="inspector-notes"
          aria-label={t("inspector.notes")}
          placeholder={t("inspector.notes.placeholder")}
          value={metadata.notes}
          onChange={(event) => update({ notes: event.target.value })}
          // The web view brings only the caret into view; the whole field, with its ring, should show.
          onFocus={(event) => event.currentTarget.scrollIntoView?.({ block: "nearest" })}
          onBlur={settleNotes}
        />
      </section>

      <div className="inspector-actions">
        <button type="button" className="inspector-button is-primary" onClick={() => void hub.openCapture(id)}>
          <ArrowSquareOutIcon size={15} aria-hidden="true" />
          {t("inspector.open")}
        </button>
        <button type="button" className="inspector-button" onClick={() => void hub.revealCapture(id)}>
          <FolderIcon size={15} aria-hidden="true" />
          {t("inspector.showInExplorer")}
        </button>
        <div className="inspector-action-row">
          <button
            type="button"
            className="inspector-button"
            title={t("inspector.rename.help")}
            onClick={() => hub.beginRename(id, "inspector")}
          >
            <PencilSimpleIcon size={15} aria-hidden="true" />
            {t("inspector.rename")}
          </button>
          <ProjectMenuButton capture={capture} className="inspector-button">
            <FolderPlusIcon size={15} aria-hidden="true" />
            {t("inspector.moveTo")}
          </ProjectMenuButton>
        </div>
        <button
          type="button"
          className="inspector-button is-destructive"
          title={t("inspector.recycle.help")}
          onClick={() => hub.beginRecycle([id], undefined, "inspector")}
        >
          <TrashIcon size={15} aria-hidden="true" />
          {t("inspector.recycle")}
        </button>
      </div>
    </div>
  );
}
