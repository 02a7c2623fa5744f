// Containers laid out as a grid of cards or a list of rows, with the keys that move between them, F2 for the
// kind's editor and the item's menu.
import { useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import type { ViewMode } from "../captures";
import { PopupMenu, type Point } from "../dialogs";
import { useI18n } from "../i18n";
import { useContainerKind } from "./kinds";
import { cardGridLayout, focusTargetIndex, type CardGridMode, type ContainerItem, type ContainerKind } from "./models";
import { ProjectCard } from "./ProjectCard";
import { ProjectRow } from "./ProjectRow";

type OpenMenu = { item: ContainerItem; at: Point };

const CARD_MENU_OFFSET = { x: 24, y: 40 };
const ROW_MENU_OFFSET_X = 40;

function elementOf(list: HTMLElement, id: string): HTMLElement | null {
  return (
    [...list.querySelectorAll<HTMLElement>("[data-container-id]")].find(
      (element) => element.dataset.containerId === id,
    ) ?? null
  );
}

/** The keys of a grid (`columns` > 0) or a list, the roving tab stop and the open menu. */
function useContainerKeys(kind: ContainerKind, items: readonly ContainerItem[], columns: number, isList: boolean) {
  const behaviour = useContainerKind(kind);
  const [activeId, setActiveId] = useState<string | null>(null);
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const tabStop = items.some((item) => item.id === activeId) ? activeId : (items[0]?.id ?? null);

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    const focused = (event.target as HTMLElement).closest<HTMLElement>("[data-container-id]");
    if (!focused || !event.currentTarget.contains(focused)) return;
    const index = items.findIndex((item) => item.id === focused.dataset.containerId);
    if (index < 0) return;
    const item = items[index];
    if (event.key === "F2" && !event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey) {
      // Kept from the window's rename shortcut, which would rename the selected capture.
      event.preventDefault();
      event.stopPropagation();
      behaviour.edit?.(item);
      return;
    }
    if (event.key === "ContextMenu" || (event.key === "F10" && event.shiftKey)) {
      event.preventDefault();
      event.stopPropagation();
      const rect = focused.getBoundingClientRect();
      setMenu({
        item,
        at: isList
          ? { x: rect.left + ROW_MENU_OFFSET_X, y: rect.bottom }
          : { x: rect.left + CARD_MENU_OFFSET.x, y: rect.top + CARD_MENU_OFFSET.y },
      });
      return;
    }
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const target = focusTargetIndex(event.key, index, items.length, columns, isList);
    if (target === null) return;
    event.preventDefault();
    const next = items[target];
    setActiveId(next.id);
    elementOf(event.currentTarget, next.id)?.focus();
  };

  const onFocus = (event: { target: EventTarget }) => {
    const id = (event.target as HTMLElement).dataset?.containerId;
    if (id !== undefined) setActiveId(id);
  };

  const menuElement = menu && <ContainerMenu menu={menu} kind={kind} onClose={() => setMenu(null)} />;
  return {
    tabStop,
    onKeyDown,
    onFocus,
    openMenu: (item: ContainerItem, at: Point) => setMenu({ item, at }),
    menuElement,
    behaviour,
  };
}

function ContainerMenu({ menu, kind, onClose }: { menu: OpenMenu; kind: ContainerKind; onClose: () => void }) {
  const { t } = useI18n();
  const behaviour = useContainerKind(kind);
  return (
    <PopupMenu
      items={behaviour.menuItems(menu.item)}
      at={menu.at}
      label={t("containers.actionsFor", { name: menu.item.name })}
      onClose={onClose}
    />
  );
}

export interface ContainerGridProps {
  kind: ContainerKind;
  items: readonly ContainerItem[];
  mode: CardGridMode;
}

export function ContainerGrid({ kind, items, mode }: ContainerGridProps) {
  const frameRef = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const frame = frameRef.current;
    if (!frame) return undefined;
    setWidth(frame.clientWidth);
    if (typeof ResizeObserver === "undefined") return undefined;
    const observer = new ResizeObserver(() => setWidth(frame.clientWidth));
    observer.observe(frame);
    return () => observer.disconnect();
  }, []);
  const layout = cardGridLayout(width, mode);
  const keys = useContainerKeys(kind, items, layout?.columns ?? 1, false);
  return (
    <div ref={frameRef} className="container-grid-frame">
      {layout && (
        <div
          className="container-grid"
          role="list"
          aria-label={keys.behaviour.listLabel}
          style={{ gridTemplateColumns: `repeat(${layout.columns}, ${layout.cardWidth}px)` }}
          onKeyDown={keys.onKeyDown}
          onFocus={keys.onFocus}
        >
          {items.map((item) => (
            <div key={item.id} role="listitem" className="container-grid-cell">
              <ProjectCard
                kind={kind}
                item={item}
                width={layout.cardWidth}
                height={layout.cardHeight}
                previewHeight={layout.previewHeight}
                isTabStop={item.id === keys.tabStop}
                onMenu={keys.openMenu}
              />
            </div>
          ))}
        </div>
      )}
      {keys.menuElement}
    </div>
  );
}

export interface ContainerListProps {
  kind: ContainerKind;
  items: readonly ContainerItem[];
}

export function ContainerList({ kind, items }: ContainerListProps) {
  const keys = useContainerKeys(kind, items, 1, true);
  return (
    <>
      <div
        className="container-list"
        role="list"
        aria-label={keys.behaviour.listLabel}
        onKeyDown={keys.onKeyDown}
        onFocus={keys.onFocus}
      >
        {items.map((item) => (
          <ProjectRow
            key={item.id}
            kind={kind}
            item={item}
            isTabStop={item.id === keys.tabStop}
            onMenu={keys.openMenu}
          />
        ))}
      </div>
      {keys.menuElement}
    </>
  );
}

/** The list in "list" mode, else the grid of that size. */
export function ContainerView({
  kind,
  items,
  mode,
}: {
  kind: ContainerKind;
  items: readonly ContainerItem[];
  mode: ViewMode;
}) {
  return mode === "list" ? (
    <ContainerList kind={kind} items={items} />
  ) : (
    <ContainerGrid kind={kind} items={items} mode={mode} />
  );
}
