// One row of the sidebar: icon, title and count; a view to open, a drop target, a menu on right-click.
import type { Icon } from "@phosphor-icons/react";
import type { KeyboardEvent, MouseEvent, ReactNode } from "react";
import type { Point } from "../dialogs";

export interface SidebarRowProps {
  title: string;
  icon: Icon;
  /** The icon's colour while the row is not selected. */
  iconTint?: string;
  count?: number;
  /** The count as the page writes numbers; the plain number when not given. */
  countText?: string;
  isSelected?: boolean;
  isDisabled?: boolean;
  help?: string;
  onSelect: () => void;
  onContextMenu?: (at: Point) => void;
  /** Marks the row as a drop target for dragged captures. */
  dropKey?: string;
  dropHelp?: string;
  /** The drag state reported for `dropKey` while a drag hovers it. */
  dropState?: "valid" | "invalid" | null;
}

const MENU_KEY_OFFSET = 24;

export function SidebarRow({
  title,
  icon: RowIcon,
  iconTint,
  count,
  countText,
  isSelected = false,
  isDisabled = false,
  help,
  onSelect,
  onContextMenu,
  dropKey,
  dropHelp,
  dropState,
}: SidebarRowProps) {
  const classes = ["sidebar-row"];
  if (isSelected) classes.push("is-selected");
  if (dropState) classes.push(`is-drop-${dropState}`);

  function openMenu(event: MouseEvent<HTMLButtonElement>) {
    event.preventDefault();
    onContextMenu?.({ x: event.clientX, y: event.clientY });
  }

  function onKeyDown(event: KeyboardEvent<HTMLButtonElement>) {
    if (!onContextMenu) return;
    if (event.key === "ContextMenu" || (event.key === "F10" && event.shiftKey)) {
      event.preventDefault();
      const rect = event.currentTarget.getBoundingClientRect();
      onContextMenu({ x: rect.left + MENU_KEY_OFFSET, y: rect.bottom });
    }
  }

  return (
    <button
      type="button"
      className={classes.join(" ")}
      data-sidebar-row=""
      data-drop={dropKey}
      aria-current={isSelected ? "page" : undefined}
      disabled={isDisabled}
      title={help ?? dropHelp}
      onClick={onSelect}
      onContextMenu={openMenu}
      onKeyDown={onKeyDown}
    >
      <RowIcon
        className="sidebar-row-icon"
        size={18}
        weight={isSelected ? "fill" : "regular"}
        color={isSelected ? undefined : iconTint}
        aria-hidden="true"
      />
      <span className="sidebar-row-title">{title}</span>
      {count !== undefined && <span className="sidebar-row-count">{countText ?? String(count)}</span>}
    </button>
  );
}

export function SidebarSectionHeader({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <div className="sidebar-section-header">
      <h2 className="sidebar-section-title">{title}</h2>
      {children}
    </div>
  );
}
