// One capture in the grid: thumbnail with its format, the name with a tail that always shows, where it came from,
// when it was taken, and the favourite and more buttons.
import { DotsThreeIcon, StarIcon } from "@phosphor-icons/react";
import { memo, type MouseEvent, type PointerEvent } from "react";
import type { Point } from "../dialogs";
import { formatRelative, useI18n } from "../i18n";
import { baseName, formatLabel, originLabelOf, type Capture, type CaptureMetadata } from "../library";
import { ThumbnailImage } from "./ThumbnailImage";

const TAIL_MAX = 6;

/** The part of a title cut with an ellipsis and the part that always stays visible. */
export function titleParts(title: string): { head: string; tail: string } {
  const characters = [...title];
  const tail = Math.min(TAIL_MAX, Math.max(0, characters.length - TAIL_MAX));
  return {
    head: characters.slice(0, characters.length - tail).join(""),
    tail: characters.slice(characters.length - tail).join(""),
  };
}

export interface CaptureHandlers {
  onPointerDown(event: PointerEvent<HTMLElement>, id: string): void;
  onClick(event: MouseEvent<HTMLElement>, id: string): void;
  onDoubleClick(event: MouseEvent<HTMLElement>, id: string): void;
  onMenu(id: string, at: Point): void;
  onToggleFavorite(id: string): void;
}

/** The pointer, click and context-menu handlers of a card or a list row. */
export function captureEvents(handlers: CaptureHandlers, id: string) {
  return {
    onPointerDown: (event: PointerEvent<HTMLElement>) => handlers.onPointerDown(event, id),
    onClick: (event: MouseEvent<HTMLElement>) => handlers.onClick(event, id),
    onDoubleClick: (event: MouseEvent<HTMLElement>) => handlers.onDoubleClick(event, id),
    onContextMenu: (event: MouseEvent<HTMLElement>) => {
      event.preventDefault();
      handlers.onMenu(id, { x: event.clientX, y: event.clientY });
    },
  };
}

export interface CaptureCardProps {
  capture: Capture;
  metadata: CaptureMetadata;
  isSelected: boolean;
  isActive: boolean;
  position: number;
  count: number;
  now: number;
  handlers: CaptureHandlers;
  x: number;
  y: number;
  width: number;
  height: number;
  /** False while a capture menu is open: a tooltip would stay over the menu. */
  hasTooltips: boolean;
}

function stop(event: { stopPropagation(): void }) {
  event.stopPropagation();
}

export const CaptureCard = memo(function CaptureCard({
  capture,
  metadata,
  isSelected,
  isActive,
  position,
  count,
  now,
  handlers,
  x,
  y,
  width,
  height,
  hasTooltips,
}: CaptureCardProps) {
  const { t } = useI18n();
  const title = baseName(capture.filename);
  const format = formatLabel(capture.format);
  const date = formatRelative(capture.capturedAt, now);
  const { head, tail } = titleParts(title);
  const favorite = metadata.isFavorite;
  const classes = ["capture-card"];
  if (isSelected) classes.push("is-selected");
  if (isActive) classes.push("is-active");
  return (
    <div
      id={`capture-${capture.id}`}
      className={classes.join(" ")}
      data-capture-id={capture.id}
      role="option"
      aria-selected={isSelected}
      aria-posinset={position}
      aria-setsize={count}
      aria-label={t(favorite ? "content.card.accessibilityFavorite" : "content.card.accessibility", {
        title,
        format,
        date,
      })}
      title={hasTooltips ? capture.filename : undefined}
      style={{ transform: `translate(${x}px, ${y}px)`, width, height }}
      {...captureEvents(handlers, capture.id)}
    >
      <div className="capture-card-thumb">
        <ThumbnailImage capture={capture} />
        <span className="capture-card-badge">{format}</span>
      </div>
      <div className="capture-card-title">
        <span className="capture-card-head">{head}</span>
        {tail && <span className="capture-card-tail">{tail}</span>}
      </div>
      <div className="capture-card-detail">{originLabelOf(capture, metadata)}</div>
      <div className="capture-card-footer">
        <span className="capture-card-date">{date}</span>
        <button
          type="button"
          tabIndex={-1}
          className={favorite ? "capture-card-button is-favorite" : "capture-card-button"}
          aria-pressed={favorite}
          aria-label={t(favorite ? "content.favorite.remove" : "content.favorite.add")}
          title={hasTooltips ? t(favorite ? "content.favorite.remove" : "content.favorite.add") : undefined}
          onPointerDown={stop}
          onDoubleClick={stop}
          onClick={(event) => {
            event.stopPropagation();
            handlers.onToggleFavorite(capture.id);
          }}
        >
          <StarIcon size={14} weight={favorite ? "fill" : "regular"} aria-hidden="true" />
        </button>
        <button
          type="button"
          tabIndex={-1}
          className="capture-card-button"
          aria-haspopup="menu"
          aria-label={t("content.card.more")}
          title={hasTooltips ? t("content.card.more") : undefined}
          onPointerDown={stop}
          onDoubleClick={stop}
          onClick={(event) => {
            event.stopPropagation();
            const rect = event.currentTarget.getBoundingClientRect();
            handlers.onMenu(capture.id, { x: rect.left, y: rect.bottom + 4 });
          }}
        >
          <DotsThreeIcon size={16} weight="bold" aria-hidden="true" />
        </button>
      </div>
    </div>
  );
});
