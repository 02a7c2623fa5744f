// The virtualised grid of capture cards: only the rows in view and two on either side exist in the page.
import { memo, useCallback, useMemo, useRef } from "react";
import type { Point } from "../dialogs";
import { useI18n } from "../i18n";
import { metadataOf, useMetadata, useSelection, type Capture } from "../library";
import { CaptureCard } from "./CaptureCard";
import {
  CaptureMenuHost,
  SelectionAnnouncer,
  useCaptureContainer,
  useClock,
  useInitialFocus,
  useViewport,
} from "./container";
import { cardPosition, gridLayout, gridRevealTop, type GridMode } from "./geometry";

const KEY_MENU_OFFSET = 24;

function cardAnchor(rect: DOMRect): Point {
  return { x: rect.left + KEY_MENU_OFFSET, y: rect.top + KEY_MENU_OFFSET };
}

export interface CaptureGridProps {
  captures: readonly Capture[];
  mode?: GridMode;
}

export const CaptureGrid = memo(function CaptureGrid({ captures, mode = "grid" }: CaptureGridProps) {
  const { t } = useI18n();
  const { selection } = useSelection();
  const { metadata } = useMetadata();
  const ref = useRef<HTMLDivElement>(null);
  const viewport = useViewport(ref);
  const layout = useMemo(() => gridLayout(captures.length, viewport, mode), [captures.length, viewport, mode]);
  const now = useClock();
  useInitialFocus(ref);

  const layoutRef = useRef(layout);
  layoutRef.current = layout;
  const reveal = useCallback((index: number) => {
    const element = ref.current;
    if (!element) return;
    const top = gridRevealTop(index, layoutRef.current, element.scrollTop, element.clientHeight);
    if (top !== null) element.scrollTop = top;
  }, []);
  const { navigation, menu, handlers, active } = useCaptureContainer(ref, captures, layout.columns, reveal, cardAnchor);
  const cards = [];
  const first = layout.firstRow * layout.columns;
  const end = Math.min(captures.length, (layout.lastRow + 1) * layout.columns);
  for (let index = first; index < end; index += 1) {
    const capture = captures[index];
    const { x, y } = cardPosition(index, layout);
    cards.push(
      <CaptureCard
        key={capture.id}
        capture={capture}
        metadata={metadataOf(metadata, capture.id)}
        isSelected={selection.ids.has(capture.id)}
        isActive={active === capture.id}
        position={index + 1}
        count={captures.length}
        now={now}
        handlers={handlers}
        x={x}
        y={y}
        width={layout.cardWidth}
        height={layout.cardHeight}
        hasTooltips={menu.menu === null}
      />,
    );
  }

  return (
    <div
      ref={ref}
      className={`capture-grid capture-grid-${mode}`}
      role="listbox"
      aria-multiselectable="true"
      aria-label={t("content.captures")}
      aria-activedescendant={active === null ? undefined : `capture-${active}`}
      tabIndex={0}
      onKeyDown={navigation.onKeyDown}
      onPointerDown={navigation.onContainerPointerDown}
    >
      <SelectionAnnouncer />
      <div data-capture-canvas="" className="capture-canvas" style={{ height: layout.canvasHeight }}>
        {cards}
      </div>
      <CaptureMenuHost menu={menu.menu} orderOf={navigation.orderOf} onClose={menu.close} />
    </div>
  );
});
