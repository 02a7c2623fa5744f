// What the grid and the list share: their measured viewport, the clock of relative times, the capture menu slot,
// the open menu and the selection announcement.
import {
  createContext,
  createElement,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useState,
  type ComponentType,
  type RefObject,
} from "react";
import { flushSync } from "react-dom";
import type { Point } from "../dialogs";
import { useI18n } from "../i18n";
import { useLibraryActions, useSelection, type Capture, type Selection } from "../library";
import type { CaptureHandlers } from "./CaptureCard";
import type { Viewport } from "./geometry";
import { captureElement, useCaptureNavigation, type CaptureNavigation } from "./useCaptureNavigation";

export interface CaptureMenuProps {
  captureId: string;
  /** The display order, for acting on the selected captures in the order they are shown. */
  order: readonly string[];
  at: Point;
  onClose: () => void;
}

/** The capture menu the library window provides; without one, right-click and the menu key open nothing. */
export const CaptureMenuSlot = createContext<ComponentType<CaptureMenuProps> | null>(null);

const CLOCK_MS = 60_000;

/** Now, refreshed every minute so relative times age while a view stays open. */
export function useClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), CLOCK_MS);
    return () => window.clearInterval(timer);
  }, []);
  return now;
}

/** The element's client size and scroll position, kept current by a resize observer and the scroll event. */
export function useViewport(ref: RefObject<HTMLElement | null>): Viewport {
  const [viewport, setViewport] = useState<Viewport>({ width: 0, height: 0, scrollTop: 0 });
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    const measure = () => {
      const next = { width: element.clientWidth, height: element.clientHeight, scrollTop: element.scrollTop };
      setViewport((last) =>
        last.width === next.width && last.height === next.height && last.scrollTop === next.scrollTop ? last : next,
      );
    };
    // The browser fires scroll once a frame, just before it paints the new position: the rows for that position
    // render here, in the same frame. Left to React's scheduler, the render waited behind the stream of wheel events
    // and the view stayed blank until the wheel stopped.
    const onScroll = () => flushSync(measure);
    measure();
    element.addEventListener("scroll", onScroll, { passive: true });
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(element);
    return () => {
      element.removeEventListener("scroll", onScroll);
      observer?.disconnect();
    };
  }, [ref]);
  return viewport;
}

/** Takes the keyboard focus on mount when nothing else holds it. */
export function useInitialFocus(ref: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const active = document.activeElement;
    if (!active || active === document.body) ref.current?.focus({ preventScroll: true });
  }, [ref]);
}

export interface OpenMenu {
  id: string;
  at: Point;
}

const NOT_RENDERED: Point = { x: 200, y: 200 };

/** The one open capture menu of a container; from the keyboard it is anchored at the capture's element. */
export function useCaptureMenu(
  containerRef: RefObject<HTMLElement | null>,
  anchor: (rect: DOMRect) => Point,
): {
  menu: OpenMenu | null;
  openAt: (id: string, at: Point) => void;
  openFromKeyboard: (id: string) => void;
  close: () => void;
} {
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const openAt = useCallback((id: string, at: Point) => setMenu({ id, at }), []);
  const openFromKeyboard = useCallback(
    (id: string) => {
      const element = captureElement(containerRef.current, id);
      setMenu({ id, at: element ? anchor(element.getBoundingClientRect()) : NOT_RENDERED });
    },
    [containerRef, anchor],
  );
  const close = useCallback(() => {
    setMenu(null);
    containerRef.current?.focus({ preventScroll: true });
  }, [containerRef]);
  return { menu, openAt, openFromKeyboard, close };
}

export function CaptureMenuHost({
  menu,
  orderOf,
  onClose,
}: {
  menu: OpenMenu | null;
  orderOf: () => readonly string[];
  onClose: () => void;
}) {
  // The menu component is the one the page put in the slot once, not one made while rendering.
  const menuComponent = useContext(CaptureMenuSlot);
  if (!menu || !menuComponent) return null;
  return createElement(menuComponent, { captureId: menu.id, order: orderOf(), at: menu.at, onClose });
}

export function SelectionAnnouncer() {
  const { tn } = useI18n();
  const { selection } = useSelection();
  const count = selection.ids.size;
  return (
    <div className="visually-hidden" role="status" aria-live="polite">
      {count > 1 ? tn("content.selection.announce", count) : ""}
    </div>
  );
}

/** The primary capture while it is selected and displayed: the container's active descendant. */
function activeOf(selection: Selection, orderOf: () => readonly string[]): string | null {
  const { primary } = selection;
  return primary !== null && selection.ids.has(primary) && orderOf().includes(primary) ? primary : null;
}

/** What the grid and the list wire up alike: selection by pointer and keyboard, the menu and the card handlers. */
export function useCaptureContainer(
  ref: RefObject<HTMLElement | null>,
  captures: readonly Capture[],
  columns: number,
  reveal: (index: number) => void,
  anchor: (rect: DOMRect) => Point,
): {
  navigation: CaptureNavigation;
  menu: ReturnType<typeof useCaptureMenu>;
  handlers: CaptureHandlers;
  active: string | null;
} {
  const { selection } = useSelection();
  const { toggleFavorite } = useLibraryActions();
  const menu = useCaptureMenu(ref, anchor);
  const navigation = useCaptureNavigation(captures, columns, reveal, menu.openFromKeyboard);
  const handlers = useMemo<CaptureHandlers>(
    () => ({
      onPointerDown: navigation.onCapturePointerDown,
      onClick: navigation.onCaptureClick,
      onDoubleClick: navigation.onCaptureDoubleClick,
      onMenu: menu.openAt,
      onToggleFavorite: (id) => toggleFavorite(id, "menu"),
    }),
    [navigation, menu.openAt, toggleFavorite],
  );
  // Looked up once per selection and list, not on every scrolled frame: the order can hold the whole library.
  const active = useMemo(() => activeOf(selection, navigation.orderOf), [selection, navigation.orderOf]);
  return { navigation, menu, handlers, active };
}
