// A container as a card: the folder outline washed with its colour, up to three previews, and a footer with its
// icon, name and counts. Projects and collections are drop targets for dragged captures.
import type { CSSProperties, MouseEvent } from "react";
import { useId } from "react";
import { AppearanceIcon, appearanceColor } from "../content";
import type { Point } from "../dialogs";
import { dropStateOf, useDrag } from "../drag";
import { formatRelative, useI18n } from "../i18n";
import { useLibrary, type Capture } from "../library";
import {
  CARD_FOOTER_HEIGHT,
  CARD_PREVIEW_INSET,
  CARD_TAB_HEIGHT,
  folderOutlinePath,
  type ContainerItem,
  type ContainerKind,
} from "./models";
import { useContainerKind } from "./kinds";

/** The count line: "3 captures", with the total size when there is one. */
export function useContainerCountText(): (item: ContainerItem) => string {
  const { tn, t, formatBytes } = useI18n();
  return (item) => {
    const count = tn("containers.captureCount", item.captureCount);
    return item.totalBytes > 0 ? t("containers.countAndSize", { count, size: formatBytes(item.totalBytes) }) : count;
  };
}

function PreviewTile({ capture }: { capture: Capture }) {
  const { thumbUrl } = useLibrary();
  if (capture.isOffline) return <div className="container-tile" />;
  return (
    <div className="container-tile">
      <img
        src={thumbUrl(capture, "grid")}
        alt=""
        loading="lazy"
        decoding="async"
        draggable={false}
        onError={(event) => {
          event.currentTarget.style.visibility = "hidden";
        }}
      />
    </div>
  );
}

export function ContainerPreview({ item, width }: { item: ContainerItem; width: number }) {
  const [first, second, third] = item.previews;
  if (!first) {
    return (
      <div className="container-preview is-empty">
        <AppearanceIcon icon={item.icon} name={item.appearance.icon} size={26} weight="duotone" aria-hidden="true" />
      </div>
    );
  }
  if (!second) {
    return (
      <div className="container-preview">
        <PreviewTile capture={first} />
      </div>
    );
  }
  if (!third) {
    return (
      <div className="container-preview is-pair">
        <PreviewTile capture={first} />
        <PreviewTile capture={second} />
      </div>
    );
  }
  const side = Math.max(0.34 * width, 44);
  return (
    <div className="container-preview is-three" style={{ gridTemplateColumns: `1fr ${side}px` }}>
      <PreviewTile capture={first} />
      <PreviewTile capture={second} />
      <PreviewTile capture={third} />
    </div>
  );
}

export interface ProjectCardProps {
  kind: ContainerKind;
  item: ContainerItem;
  width: number;
  height: number;
  previewHeight: number;
  /** The one card or row of the list in the tab order. */
  isTabStop: boolean;
  onMenu: (item: ContainerItem, at: Point) => void;
}

export function ProjectCard({ kind, item, width, height, previewHeight, isTabStop, onMenu }: ProjectCardProps) {
  const { t } = useI18n();
  const behaviour = useContainerKind(kind);
  const { drag } = useDrag();
  const countText = useContainerCountText();
  const washId = useId();
  const dropKey = behaviour.dropKey(item);
  const dropState = dropKey === undefined ? null : dropStateOf(drag, dropKey);
  const updated =
    item.lastUpdated === null ? null : t("containers.card.updated", { time: formatRelative(item.lastUpdated) });
  const label = [item.name, countText(item), ...(updated ? [updated] : [])].join(", ");
  const style = { "--container-color": appearanceColor(item.appearance.color), width, height } as CSSProperties;
  const classes = ["container-card"];
  if (dropState) classes.push(`is-drop-${dropState}`);
  const onContextMenu = (event: MouseEvent) => {
    event.preventDefault();
    onMenu(item, { x: event.clientX, y: event.clientY });
  };
  return (
    <button
      type="button"
      className={classes.join(" ")}
      style={style}
      aria-label={label}
      data-container-id={item.id}
      data-drop={dropKey}
      tabIndex={isTabStop ? 0 : -1}
      onClick={() => behaviour.open(item)}
      onContextMenu={onContextMenu}
    >
      <svg className="container-outline" width={width} height={height} aria-hidden="true">
        <defs>
          <linearGradient id={washId} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" className="container-wash-top" />
            <stop offset="1" className="container-wash-bottom" />
          </linearGradient>
        </defs>
        <path className="container-surface" d={folderOutlinePath(width, height)} />
        <path className="container-wash" d={folderOutlinePath(width, height)} fill={`url(#${washId})`} />
        <path className="container-line" d={folderOutlinePath(width - 1, height - 1)} transform="translate(0.5 0.5)" />
      </svg>
      <div
        className="container-card-preview"
        style={{ top: CARD_TAB_HEIGHT, left: CARD_PREVIEW_INSET, right: CARD_PREVIEW_INSET, height: previewHeight }}
      >
        <ContainerPreview item={item} width={width - 2 * CARD_PREVIEW_INSET} />
      </div>
      <div className="container-card-footer" style={{ height: CARD_FOOTER_HEIGHT }}>
        <span className="container-chip is-card" aria-hidden="true">
          <AppearanceIcon icon={item.icon} name={item.appearance.icon} size={21} weight="fill" />
        </span>
        <span className="container-card-text">
          <span className="container-name">{item.name}</span>
          <span className="container-detail">{countText(item)}</span>
          {updated && <span className="container-detail is-updated">{updated}</span>}
        </span>
      </div>
    </button>
  );
}
