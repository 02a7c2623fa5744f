// A container as a list row: an open button with its icon, name and detail, and an actions button.
import { DotsThreeIcon } from "@phosphor-icons/react";
import type { CSSProperties, MouseEvent } from "react";
import { AppearanceIcon, appearanceColor } from "../content";
import type { Point } from "../dialogs";
import { dropStateOf, useDrag } from "../drag";
import { formatRelative, useI18n } from "../i18n";
import { useContainerKind } from "./kinds";
import type { ContainerItem, ContainerKind } from "./models";
import { useContainerCountText } from "./ProjectCard";

const MENU_GAP = 4;

export interface ProjectRowProps {
  kind: ContainerKind;
  item: ContainerItem;
  /** The one card or row of the list in the tab order. */
  isTabStop: boolean;
  onMenu: (item: ContainerItem, at: Point) => void;
}

export function ProjectRow({ kind, item, isTabStop, onMenu }: ProjectRowProps) {
  const { t } = useI18n();
  const behaviour = useContainerKind(kind);
  const { drag } = useDrag();
  const countText = useContainerCountText();
  const dropKey = behaviour.dropKey(item);
  const dropState = dropKey === undefined ? null : dropStateOf(drag, dropKey);
  const detail = [
    countText(item),
    ...(item.lastUpdated === null ? [] : [t("containers.row.updated", { time: formatRelative(item.lastUpdated) })]),
  ].join(" · ");
  const classes = ["container-row"];
  if (dropState) classes.push(`is-drop-${dropState}`);
  const onContextMenu = (event: MouseEvent) => {
    event.preventDefault();
    onMenu(item, { x: event.clientX, y: event.clientY });
  };
  return (
    <div
      className={classes.join(" ")}
      role="listitem"
      style={{ "--container-color": appearanceColor(item.appearance.color) } as CSSProperties}
      data-drop={dropKey}
    >
      <button
        type="button"
        className="container-row-open"
        aria-label={`${item.name}, ${detail}`}
        data-container-id={item.id}
        tabIndex={isTabStop ? 0 : -1}
        onClick={() => behaviour.open(item)}
        onContextMenu={onContextMenu}
      >
        <span className="container-chip is-row" aria-hidden="true">
          <AppearanceIcon icon={item.icon} name={item.appearance.icon} size={19} weight="fill" />
        </span>
        <span className="container-name">{item.name}</span>
        <span className="container-detail">{detail}</span>
      </button>
      <button
        type="button"
        className="container-row-actions"
        title={drag ? undefined : t("containers.actions")}
        aria-label={t("containers.actionsFor", { name: item.name })}
        aria-haspopup="menu"
        onClick={(event) => {
          const rect = event.currentTarget.getBoundingClientRect();
          onMenu(item, { x: rect.left, y: rect.bottom + MENU_GAP });
        }}
      >
        <DotsThreeIcon size={18} weight="bold" aria-hidden="true" />
      </button>
    </div>
  );
}
