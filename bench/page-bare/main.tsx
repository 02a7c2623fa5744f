// The reference for the program's page benchmark: a virtualised grid (or list) of the same cards, from the same
// snapshot and the same thumbnails, with the page's styles and nothing else: no hub, no selection, no menus. The
// search field only keeps its text, or with filter=1 narrows the captures to the names that hold it.
//
// Query: snapshot (address of the snapshot's JSON text), bridge (the test bridge, for thumbnails), view (grid or
// list), width and height (the size of the program's own grid, so the same cards are in view), filter.
import { DotsThreeIcon, StarIcon } from "@phosphor-icons/react";
import { memo, useDeferredValue, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { createRoot } from "react-dom/client";
import "../../src/app/styles.css";
import "../../src/app/captures/captures.css";
import { THUMBNAIL_DELAY_MS } from "../../src/app/captures/ThumbnailImage";
import { LIST_ROW_HEIGHT, cardPosition, gridLayout, listRange, type Viewport } from "../../src/app/captures/geometry";

interface Capture {
  id: string;
  filename: string;
  format: string;
  fileSize: number;
  capturedAt: number;
  modifiedAt: number;
  projectName: string | null;
}

const query = new URLSearchParams(location.search);
const bridge = query.get("bridge") ?? "";
const view = query.get("view") === "list" ? "list" : "grid";
const filters = query.get("filter") === "1";
const width = Number(query.get("width") ?? "1000");
const height = Number(query.get("height") ?? "700");
const dates = new Intl.DateTimeFormat("en", { dateStyle: "medium", timeStyle: "short" });

function thumb(capture: Capture): string {
  return `${bridge}/thumb/${encodeURIComponent(capture.id)}?v=${capture.modifiedAt}-${capture.fileSize}&size=grid`;
}

// Asked for once the card has stayed a moment, as the program's cards do: a fast scroll requests no thumbnails in
// either page, so the frames compare the same work.
function Thumb({ capture }: { capture: Capture }) {
  const [isArmed, setArmed] = useState(false);
  useEffect(() => {
    const timer = window.setTimeout(() => setArmed(true), THUMBNAIL_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, []);
  return (
    <div className="thumbnail thumbnail-grid">
      {isArmed && <img src={thumb(capture)} alt="" className="is-loaded" decoding="async" />}
    </div>
  );
}

const Card = memo(function Card({
  capture,
  x,
  y,
  w,
  h,
}: {
  capture: Capture;
  x: number;
  y: number;
  w: number;
  h: number;
}) {
  const title = capture.filename.replace(/\.[^.]*$/, "");
  return (
    <div
      className="capture-card"
      title={capture.filename}
      style={{ transform: `translate(${x}px, ${y}px)`, width: w, height: h }}
    >
      <div className="capture-card-thumb">
        <Thumb capture={capture} />
        <span className="capture-card-badge">{capture.format.toUpperCase()}</span>
      </div>
      <div className="capture-card-title">
        <span className="capture-card-head">{title}</span>
      </div>
      <div className="capture-card-detail">{capture.projectName ?? "Glimbra"}</div>
      <div className="capture-card-footer">
        <span className="capture-card-date">{dates.format(capture.capturedAt)}</span>
        <button type="button" className="capture-card-button" aria-label="Favorite">
          <StarIcon size={14} aria-hidden="true" />
        </button>
        <button type="button" className="capture-card-button" aria-label="More">
          <DotsThreeIcon size={16} weight="bold" aria-hidden="true" />
        </button>
      </div>
    </div>
  );
});

const Row = memo(function Row({ capture, y }: { capture: Capture; y: number }) {
  return (
    <div className="capture-row" title={capture.filename} style={{ transform: `translateY(${y}px)` }}>
      <div className="capture-cell capture-cell-name">
        <Thumb capture={capture} />
        <span className="capture-cell-text">{capture.filename.replace(/\.[^.]*$/, "")}</span>
      </div>
      <div className="capture-cell">{capture.projectName ?? "None"}</div>
      <div className="capture-cell">Desktop</div>
      <div className="capture-cell">{capture.format.toUpperCase()}</div>
      <div className="capture-cell capture-cell-size">{capture.fileSize} bytes</div>
      <div className="capture-cell">{dates.format(capture.capturedAt)}</div>
    </div>
  );
});

function useViewport(ref: React.RefObject<HTMLDivElement | null>): Viewport {
  const [viewport, setViewport] = useState<Viewport>({ width: 0, height: 0, scrollTop: 0 });
  useLayoutEffect(() => {
    const element = ref.current!;
    const update = () =>
      setViewport({ width: element.clientWidth, height: element.clientHeight, scrollTop: element.scrollTop });
    update();
    element.addEventListener("scroll", update, { passive: true });
    return () => element.removeEventListener("scroll", update);
  }, [ref]);
  return viewport;
}

function Grid({ captures }: { captures: Capture[] }) {
  const ref = useRef<HTMLDivElement>(null);
  const viewport = useViewport(ref);
  const layout = useMemo(() => gridLayout(captures.length, viewport, "grid"), [captures.length, viewport]);
  const cards = [];
  const end = Math.min(captures.length, (layout.lastRow + 1) * layout.columns);
  for (let index = layout.firstRow * layout.columns; index < end; index += 1) {
    const { x, y } = cardPosition(index, layout);
    const capture = captures[index];
    cards.push(<Card key={capture.id} capture={capture} x={x} y={y} w={layout.cardWidth} h={layout.cardHeight} />);
  }
  return (
    <div ref={ref} className="capture-grid capture-grid-grid" style={{ width, height, position: "relative" }}>
      <div className="capture-canvas" style={{ height: layout.canvasHeight }}>
        {cards}
      </div>
    </div>
  );
}

function List({ captures }: { captures: Capture[] }) {
  const ref = useRef<HTMLDivElement>(null);
  const viewport = useViewport(ref);
  const range = listRange(viewport.width > 0 ? captures.length : 0, viewport);
  const rows = [];
  for (let index = range.first; index <= range.last; index += 1) {
    const capture = captures[index];
    rows.push(<Row key={capture.id} capture={capture} y={index * LIST_ROW_HEIGHT} />);
  }
  return (
    <div ref={ref} className="capture-list" style={{ width, height, position: "relative" }}>
      <div className="capture-list-canvas" style={{ height: captures.length * LIST_ROW_HEIGHT }}>
        {rows}
      </div>
    </div>
  );
}

function Bare({ captures }: { captures: Capture[] }) {
  const [text, setText] = useState("");
  const needle = useDeferredValue(filters ? text.trim().toLowerCase() : "");
  const shown = useMemo(
    () => (needle === "" ? captures : captures.filter((capture) => capture.filename.toLowerCase().includes(needle))),
    [captures, needle],
  );
  return (
    <div>
      <input type="search" aria-label="Search" value={text} onChange={(event) => setText(event.target.value)} />
      {view === "list" ? <List captures={shown} /> : <Grid captures={shown} />}
    </div>
  );
}

const response = await fetch(query.get("snapshot") ?? "/snapshot.json");
const snapshot = JSON.parse(await response.text());
// Newest first, as the program's page shows them by default.
const captures: Capture[] = snapshot.value.result.captures.sort(
  (a: Capture, b: Capture) => b.capturedAt - a.capturedAt || (a.id < b.id ? -1 : 1),
);
createRoot(document.getElementById("root")!).render(<Bare captures={captures} />);
