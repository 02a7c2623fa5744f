// The virtualised table of captures: 40 px rows under a sticky header; the rows in view and eight on either side
// exist in the page.
import { StarIcon } from "@phosphor-icons/react";
import { memo, useCallback, useMemo, useRef } from "react";
import type { Point } from "../dialogs";
import { formatBytes, formatDateTime, useI18n } from "../i18n";
import {
  baseName,
  captureKindOf,
  formatLabel,
  kindLabel,
  metadataOf,
  useMetadata,
  useSelection,
  type Capture,
  type CaptureMetadata,
} from "../library";
import { captureEvents, type CaptureHandlers } from "./CaptureCard";
import { CaptureMenuHost, SelectionAnnouncer, useCaptureContainer, useInitialFocus, useViewport } from "./container";
import { LIST_ROW_HEIGHT, listRange, listRevealTop } from "./geometry";
import { ThumbnailImage } from "./ThumbnailImage";

const KEY_MENU_OFFSET = 40;
const COLUMNS = ["name", "project", "type", "format", "size", "captured"] as const;

function rowAnchor(rect: DOMRect): Point {
  return { x: rect.left + KEY_MENU_OFFSET, y: rect.bottom };
}

export interface CaptureListRowProps {
  capture: Capture;
  metadata: CaptureMetadata;
  isSelected: boolean;
  isActive: boolean;
  rowIndex: number;
  handlers: CaptureHandlers;
  y: number;
  /** False while a capture menu is open: a tooltip would stay over the menu. */
  hasTooltips: boolean;
}

export const CaptureListRow = memo(function CaptureListRow({
  capture,
  metadata,
  isSelected,
  isActive,
  rowIndex,
  handlers,
  y,
  hasTooltips,
}: CaptureListRowProps) {
  const { t } = useI18n();
  const kind = captureKindOf(capture, metadata);
  const classes = ["capture-row"];
  if (isSelected) classes.push("is-selected");
  if (isActive) classes.push("is-active");
  if (rowIndex % 2 === 1) classes.push("is-alternate");
  return (
    <div
      id={`capture-row-${capture.id}`}
      className={classes.join(" ")}
      data-capture-id={capture.id}
      role="row"
      aria-rowindex={rowIndex}
      aria-selected={isSelected}
      title={hasTooltips ? capture.filename : undefined}
      style={{ transform: `translateY(${y}px)` }}
      {...captureEvents(handlers, capture.id)}
    >
      <div role="gridcell" className="capture-cell capture-cell-name">
        <ThumbnailImage capture={capture} />
        <span className="capture-cell-text">{baseName(capture.filename)}</span>
        {metadata.isFavorite && (
          <StarIcon className="capture-row-star" size={11} weight="fill" aria-label={t("content.list.favorite")} />
        )}
      </div>
      <div role="gridcell" className="capture-cell">
        {capture.projectName ? (
          <span className="capture-cell-text">{capture.projectName}</span>
        ) : (
          <span className="capture-cell-text is-secondary">{t("content.list.none")}</span>
        )}
      </div>
      <div role="gridcell" className="capture-cell">
        {kind ? (
          <span className="capture-cell-text">{kindLabel(kind)}</span>
        ) : (
          <span className="capture-cell-text is-secondary">{t("content.list.unknown")}</span>
        )}
      </div>
      <div role="gridcell" className="capture-cell">
        <span className="capture-cell-text">{formatLabel(capture.format)}</span>
      </div>
      <div role="gridcell" className="capture-cell capture-cell-size">
        <span className="capture-cell-text">{formatBytes(capture.fileSize)}</span>
      </div>
      <div role="gridcell" className="capture-cell">
        <span className="capture-cell-text">{formatDateTime(capture.capturedAt)}</span>
      </div>
    </div>
  );
});

export const CaptureList = memo(function CaptureList({ captures }: { captures: readonly Capture[] }) {
  const { t } = useI18n();
  const { selection } = useSelection();
  const { metadata } = useMetadata();
  const ref = useRef<HTMLDivElement>(null);
  const viewport = useViewport(ref);
  const range = useMemo(
    () => listRange(viewport.width > 0 ? captures.length : 0, viewport),
    [captures.length, viewport],
  );
  useInitialFocus(ref);

  const reveal = useCallback((index: number) => {
    const element = ref.current;
    if (!element) return;
    const top = listRevealTop(index, element.scrollTop, element.clientHeight);
    if (top !== null) element.scrollTop = top;
  }, []);
  const { navigation, menu, handlers, active } = useCaptureContainer(ref, captures, 1, reveal, rowAnchor);

  const rows = [];
  for (let index = range.first; index <= range.last; index += 1) {
    const capture = captures[index];
    rows.push(
      <CaptureListRow
        key={capture.id}
        capture={capture}
        metadata={metadataOf(metadata, capture.id)}
        isSelected={selection.ids.has(capture.id)}
        isActive={active === capture.id}
        rowIndex={index + 2}
        handlers={handlers}
        y={index * LIST_ROW_HEIGHT}
        hasTooltips={menu.menu === null}
      />,
    );
  }

  return (
    <div
      ref={ref}
      className="capture-list"
      role="grid"
      aria-multiselectable="true"
      aria-label={t("content.captures")}
      aria-rowcount={captures.length + 1}
      aria-activedescendant={active === null ? undefined : `capture-row-${active}`}
      tabIndex={0}
      onKeyDown={navigation.onKeyDown}
      onPointerDown={navigation.onContainerPointerDown}
    >
      <SelectionAnnouncer />
      <div className="capture-list-header" role="row" aria-rowindex={1}>
        {COLUMNS.map((column) => (
          <div key={column} role="columnheader" className={`capture-cell capture-cell-${column}`}>
            <span className="capture-cell-text">{t(`content.list.${column}`)}</span>
          </div>
        ))}
      </div>
      <div
        data-capture-canvas=""
        className="capture-list-canvas"
        role="rowgroup"
        style={{ height: captures.length * LIST_ROW_HEIGHT }}
      >
        {rows}
      </div>
      <CaptureMenuHost menu={menu.menu} orderOf={navigation.orderOf} onClose={menu.close} />
    </div>
  );
});
