// The context and action menu: placed inside the window, with submenus and full keyboard use.
import { CaretRightIcon, CheckIcon } from "@phosphor-icons/react";
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { hasCommandModifier } from "./modifiers";
import { focusSnapshot, registerMenuOpener, restoreFocus } from "./focus";
import { placeMenu, type Point } from "./placement";
import { isTabKey } from "./tabOrder";

export interface MenuSeparator {
  separator: true;
}
export interface MenuAction {
  label: string;
  onSelect: () => void;
  isDisabled?: boolean;
  /** Given, the item shows a tick state. */
  checked?: boolean;
  isDestructive?: boolean;
}
export interface MenuSubmenu {
  label: string;
  submenu: readonly MenuItem[];
  isDisabled?: boolean;
}
export type MenuItem = MenuSeparator | MenuAction | MenuSubmenu;

export interface PopupMenuProps {
  items: readonly MenuItem[];
  /** In window coordinates. */
  at: Point;
  /** The menu's accessible name. */
  label: string;
  onClose: () => void;
  isSubmenu?: boolean;
  /** A submenu's way back to its item in the parent menu. */
  onBack?: () => void;
}

function isSeparator(item: MenuItem): item is MenuSeparator {
  return "separator" in item;
}

function hasSubmenu(item: MenuItem): item is MenuSubmenu {
  return "submenu" in item;
}

function isEnabled(item: MenuItem): boolean {
  return !isSeparator(item) && !item.isDisabled;
}

const SUBMENU_GAP = 2;
const SUBMENU_RISE = 4;

export function PopupMenu({ items, at, label, onClose, isSubmenu = false, onBack }: PopupMenuProps) {
  const menuRef = useRef<HTMLDivElement>(null);
  const itemRefs = useRef<(HTMLButtonElement | null)[]>([]);
  const [opener] = useState(() => {
    const focused = document.activeElement;
    return focused instanceof HTMLElement && focused !== document.body ? focused : null;
  });
  const [position, setPosition] = useState<Point | null>(null);
  const [submenu, setSubmenu] = useState<{ index: number; at: Point } | null>(null);
  const onCloseRef = useRef(onClose);
  useLayoutEffect(() => {
    onCloseRef.current = onClose;
  });

  const enabledIndexes = items.flatMap((item, index) => (isEnabled(item) ? [index] : []));

  useLayoutEffect(() => {
    const menu = menuRef.current;
    if (menu) registerMenuOpener(menu, isSubmenu ? opener : focusSnapshot(opener));
  }, [isSubmenu, opener]);

  useLayoutEffect(() => {
    const menu = menuRef.current;
    if (!menu) return;
    const rect = menu.getBoundingClientRect();
    setPosition(placeMenu(at, rect, { width: window.innerWidth, height: window.innerHeight }, isSubmenu));
    // Placed again only when the point moves, not on every render (a caller may pass a new object each time).
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [at.x, at.y, isSubmenu]);

  // Once placed (and so visible, which focus needs), the first enabled item takes the focus.
  const itemsRef = useRef(items);
  useLayoutEffect(() => {
    itemsRef.current = items;
  });
  useLayoutEffect(() => {
    if (!position) return;
    const first = itemsRef.current.findIndex(isEnabled);
    if (first >= 0) itemRefs.current[first]?.focus({ preventScroll: true });
  }, [position]);

  useEffect(() => {
    if (isSubmenu) return undefined;
    const close = () => onCloseRef.current();
    const pressOutside = (event: Event) => {
      if (!(event.target instanceof Element) || !event.target.closest(".menu")) close();
    };
    window.addEventListener("mousedown", pressOutside, true);
    window.addEventListener("blur", close);
    window.addEventListener("resize", close);
    return () => {
      window.removeEventListener("mousedown", pressOutside, true);
      window.removeEventListener("blur", close);
      window.removeEventListener("resize", close);
    };
  }, [isSubmenu]);

  useEffect(() => {
    if (isSubmenu) return undefined;
    const menu = menuRef.current;
    return () => {
      // A dialog opened by the chosen item keeps the focus; otherwise it goes back to what opened the menu.
      const focused = document.activeElement;
      if (!focused || focused === document.body) restoreFocus(focusSnapshot(opener));
      if (menu) registerMenuOpener(menu, null);
    };
  }, [isSubmenu, opener]);

  function focusItem(index: number | undefined) {
    if (index !== undefined) itemRefs.current[index]?.focus({ preventScroll: true });
  }

  function openSubmenu(index: number) {
    const item = itemRefs.current[index];
    if (!item) return;
    const rect = item.getBoundingClientRect();
    setSubmenu({ index, at: { x: rect.right + SUBMENU_GAP, y: rect.top - SUBMENU_RISE } });
  }

  function closeSubmenu() {
    if (!submenu) return;
    const index = submenu.index;
    setSubmenu(null);
    focusItem(index);
  }

  function choose(index: number) {
    const item = items[index];
    if (!item || !isEnabled(item) || isSeparator(item)) return;
    if (hasSubmenu(item)) {
      openSubmenu(index);
      return;
    }
    onClose();
    item.onSelect();
  }

  function onKeyDown(event: KeyboardEvent<HTMLDivElement>) {
    // Presses from inside a submenu are the submenu's.
    if (!(event.target instanceof Element) || event.target.closest(".menu") !== menuRef.current) return;
    if (event.key.startsWith("Arrow") && hasCommandModifier(event)) return;
    const current = itemRefs.current.findIndex((item) => item === document.activeElement);
    const place = enabledIndexes.indexOf(current);
    const step = (delta: number) => enabledIndexes[(place + delta + enabledIndexes.length) % enabledIndexes.length];
    switch (isTabKey(event) ? "Tab" : event.key) {
      case "ArrowDown":
        event.preventDefault();
        focusItem(place < 0 ? enabledIndexes[0] : step(1));
        return;
      case "ArrowUp":
        event.preventDefault();
        focusItem(place < 0 ? enabledIndexes.at(-1) : step(-1));
        return;
      case "Home":
        event.preventDefault();
        focusItem(enabledIndexes[0]);
        return;
      case "End":
        event.preventDefault();
        focusItem(enabledIndexes.at(-1));
        return;
      case "ArrowRight":
        if (current >= 0 && hasSubmenu(items[current]) && isEnabled(items[current])) {
          event.preventDefault();
          openSubmenu(current);
        }
        return;
      case "ArrowLeft":
        if (isSubmenu) {
          event.preventDefault();
          event.stopPropagation();
          onBack?.();
        }
        return;
      case "Escape":
      case "Tab":
        event.preventDefault();
        event.stopPropagation();
        if (isSubmenu) onBack?.();
        else onClose();
        return;
      case "Enter":
      case " ":
        if (current >= 0) {
          event.preventDefault();
          choose(current);
        }
        return;
    }
  }

  function onContextMenu(event: MouseEvent) {
    event.preventDefault();
    event.stopPropagation();
  }

  // When some items carry a tick state, every label starts after the tick's place, so the labels line up.
  const hasTicks = items.some((item) => !isSeparator(item) && !hasSubmenu(item) && item.checked !== undefined);
  const shown = position ?? at;
  return (
    <>
      <div
        ref={menuRef}
        className={isSubmenu ? "menu is-submenu" : "menu"}
        role="menu"
        aria-label={label}
        style={{ left: shown.x, top: shown.y, visibility: position ? undefined : "hidden" }}
        onKeyDown={onKeyDown}
        onContextMenu={onContextMenu}
      >
        {items.map((item, index) => {
          if (isSeparator(item)) return <div key={index} className="menu-separator" role="separator" />;
          const submenuItem = hasSubmenu(item);
          const checkable = !submenuItem && item.checked !== undefined;
          const classes = ["menu-item"];
          if (!submenuItem && item.isDestructive) classes.push("is-destructive");
          if (submenu?.index === index) classes.push("is-open");
          return (
            <button
              key={index}
              ref={(element) => {
                itemRefs.current[index] = element;
              }}
              type="button"
              tabIndex={-1}
              className={classes.join(" ")}
              role={checkable ? "menuitemcheckbox" : "menuitem"}
              aria-checked={checkable ? item.checked : undefined}
              aria-haspopup={submenuItem ? "menu" : undefined}
              aria-expanded={submenuItem ? submenu?.index === index : undefined}
              aria-disabled={item.isDisabled || undefined}
              disabled={item.isDisabled}
              onClick={() => choose(index)}
              onMouseEnter={() => {
                if (submenuItem && isEnabled(item)) openSubmenu(index);
                else if (submenu) setSubmenu(null);
              }}
            >
              {hasTicks && (
                <span className="menu-check" aria-hidden="true">
                  {checkable && item.checked && <CheckIcon size={12} weight="bold" />}
                </span>
              )}
              <span className="menu-label">{item.label}</span>
              {submenuItem && <CaretRightIcon className="menu-caret" size={11} weight="bold" aria-hidden="true" />}
            </button>
          );
        })}
      </div>
      {submenu && hasSubmenu(items[submenu.index]) && (
        <PopupMenu
          items={(items[submenu.index] as MenuSubmenu).submenu}
          at={submenu.at}
          label={(items[submenu.index] as MenuSubmenu).label}
          onClose={onClose}
          isSubmenu
          onBack={closeSubmenu}
        />
      )}
    </>
  );
}
