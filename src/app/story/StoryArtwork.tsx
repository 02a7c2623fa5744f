// The welcome story's moving picture: nine captures in a fanned carousel fly into a tidy library window and then
// into a locked folder, following the page progress.
import { LockSimpleIcon } from "@phosphor-icons/react";
import { memo, useLayoutEffect, useRef, useState, type CSSProperties } from "react";
import { SAMPLE_SHOTS } from "../artwork/SampleShots";
import { useEntranceClock, usePageProgress, useReducedMotion } from "./animation";
import { blendPages } from "./motion";
import { HIGHLIGHTED_TILE, TILES, TILE_CHROME, TILE_HEIGHT, TILE_WIDTH, tilePose, type EdgeLight } from "./script";
import { StoryWindow } from "./StoryWindow";

const ARTWORK_HEIGHT = 330;

/** The tile's face: a small browser strip above the captured page. */
const TileFace = memo(function TileFace({ shot }: { shot: number }) {
  const Shot = SAMPLE_SHOTS[shot];
  return (
    <>
      <div className="story-tile__chrome" style={{ height: TILE_CHROME }}>
        <span className="story-tile__dots">
          <i />
          <i />
          <i />
        </span>
        <span className="story-tile__address" />
      </div>
      <div className="story-tile__shot">
        <Shot />
      </div>
    </>
  );
});

function edgeClass(edge: EdgeLight): string {
  return edge ? ` has-edge-${edge}` : "";
}

/** One of the four curved arrows of page 2, ending in two barbs. */
function arrowPath(from: [number, number], control: [number, number], to: [number, number]): string {
  const angle = Math.atan2(to[1] - control[1], to[0] - control[0]);
  const barb = (turn: number) => `M${to[0]} ${to[1]} l${10 * Math.cos(angle + turn)} ${10 * Math.sin(angle + turn)}`;
  return `M${from[0]} ${from[1]} Q${control[0]} ${control[1]} ${to[0]} ${to[1]} ${barb(2.5)} ${barb(-2.5)}`;
}

const ARROWS: readonly [number, number][][] = [
  [
    [-348, -92],
    [-286, -146],
    [-232, -124],
  ],
  [
    [-348, 64],
    [-286, 118],
    [-232, 96],
  ],
];
const ARROW_PATHS = [...ARROWS, ...ARROWS.map((points) => points.map(([x, y]) => [-x, y] as [number, number]))].map(
  ([from, control, to]) => arrowPath(from, control, to),
);

function FolderBack() {
  return (
    <svg className="story-folder__back" viewBox="0 0 380 250" aria-hidden="true">
      <path
        d="M16 40 a16 16 0 0 1 16 -16 h96 a16 16 0 0 1 13 7 l12 17 h195 a16 16 0 0 1 16 16 v160 a16 16 0 0 1 -16 16 h-316 a16 16 0 0 1 -16 -16 Z"
        className="story-folder__back-shape"
      />
    </svg>
  );
}

function FolderFront() {
  return (
    <svg className="story-folder__front" viewBox="0 0 380 190" aria-hidden="true">
      <path d="M6 34 a18 18 0 0 1 18 -18 h332 a18 18 0 0 1 18 18 v124 a18 18 0 0 1 -18 18 h-332 a18 18 0 0 1 -18 -18 Z" />
    </svg>
  );
}

export function StoryArtwork({ step }: { step: number }) {
  const reducedMotion = useReducedMotion();
  const progress = usePageProgress(step, reducedMotion);
  const clock = useEntranceClock(reducedMotion);
  const boxRef = useRef<HTMLDivElement>(null);
  const [fit, setFit] = useState(1);

  useLayoutEffect(() => {
    const box = boxRef.current;
    if (!box) return undefined;
    const measure = () => {
      const height = box.getBoundingClientRect().height;
      setFit(height > 0 ? Math.min(1, height / ARTWORK_HEIGHT) : 1);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(box);
    return () => observer.disconnect();
  }, []);

  const windowOpacity = blendPages([0, 1, 0], progress);
  const windowScale = blendPages([0.94, 1, 0.94], progress);
  const folderOpacity = blendPages([0, 0, 1], progress);
  const folderScale = blendPages([0.94, 0.94, 1], progress);
  const shadowOpacity = blendPages([0.42, 0.36, 0.5], progress);
  const shadowRadius = blendPages([16, 16, 18], progress);
  const shadowDrop = blendPages([4, 7, 10], progress);
  const organised = windowOpacity;

  const folderStyle: CSSProperties = { opacity: folderOpacity, transform: `scale(${folderScale})` };
  const windowStyle: CSSProperties = { opacity: windowOpacity, transform: `scale(${windowScale})` };
  const shadow = `0 ${shadowDrop}px ${2 * shadowRadius}px rgb(0 0 0 / ${shadowOpacity})`;

  return (
    <div ref={boxRef} className="story-artwork" aria-hidden="true">
      <div className="story-artwork__stage" style={{ transform: `scale(${fit})` }}>
        <div className="story-layer" style={folderStyle}>
          <div className="story-glow story-glow--folder" />
          <FolderBack />
        </div>
        <div className="story-layer" style={windowStyle}>
          <div className="story-glow story-glow--window" />
          <StoryWindow />
          <svg className="story-arrows" viewBox="-400 -200 800 400">
            {ARROW_PATHS.map((path) => (
              <path key={path} d={path} />
            ))}
          </svg>
        </div>
        {TILES.map((tile, index) => {
          const pose = tilePose(index, progress, step, clock, reducedMotion);
          const lit = tile.edgeLight ? organised : 0;
          const highlighted = organised;
          const style: CSSProperties & Record<`--${string}`, string | number> = {
            width: TILE_WIDTH,
            height: TILE_HEIGHT,
            marginLeft: -TILE_WIDTH / 2,
            marginTop: -TILE_HEIGHT / 2,
            transform: `translate(${pose.x}px, ${pose.y}px) perspective(900px) rotateY(${pose.turn}deg) rotate(${pose.rotation}deg) scale(${pose.scale})`,
            opacity: pose.opacity,
            zIndex: pose.zIndex,
            boxShadow: shadow,
            "--edge-light": lit,
          };
          return (
            <div key={index} className={`story-tile${edgeClass(tile.edgeLight)}`} style={style}>
              <TileFace shot={tile.shot} />
              {index === HIGHLIGHTED_TILE && <span className="story-tile__ring" style={{ opacity: highlighted }} />}
            </div>
          );
        })}
        <div className="story-layer story-layer--front" style={folderStyle}>
          <div className="story-folder__front-place">
            <FolderFront />
            <LockSimpleIcon className="story-folder__lock" size={46} weight="fill" />
          </div>
        </div>
      </div>
    </div>
  );
}
