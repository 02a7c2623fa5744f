// The small library window of the welcome story's second page: a sidebar, a search box and a grid whose cells the
// capture tiles fly into.
import {
  ClockIcon,
  FolderSimpleIcon,
  MagnifyingGlassIcon,
  SquaresFourIcon,
  StackIcon,
  StarIcon,
} from "@phosphor-icons/react";
import { useI18n } from "../i18n";
import { CELL_HEIGHT, CELL_WIDTH, SEARCH_TOP, STORY_WINDOW, cellPlacement } from "./script";

const ROWS = [
  { icon: SquaresFourIcon, key: "onboarding.artwork.allCaptures" },
  { icon: ClockIcon, key: "onboarding.artwork.recents" },
  { icon: StarIcon, key: "onboarding.artwork.favorites" },
  { icon: FolderSimpleIcon, key: "onboarding.artwork.projects" },
  { icon: StackIcon, key: "onboarding.artwork.collections" },
] as const;

const CELLS = [
  [0, 0],
  [1, 0],
  [0, 1],
  [1, 1],
] as const;

export function StoryWindow() {
  const { t } = useI18n();
  const { width, height, titleBar, sidebar } = STORY_WINDOW;
  // Everything below is placed in pixels from the window's centre, like the tiles.
  const fromTop = (y: number) => y + height / 2;
  const fromLeft = (x: number) => x + width / 2;
  return (
    <div className="story-window" style={{ width, height, marginLeft: -width / 2, marginTop: -height / 2 }}>
      <div className="story-window__title" style={{ height: titleBar }}>
        <span className="story-window__control is-minimise" />
        <span className="story-window__control is-maximise" />
        <span className="story-window__control is-close" />
      </div>
      <div className="story-window__sidebar" style={{ top: titleBar, width: sidebar }}>
        {ROWS.map(({ icon: RowIcon, key }, index) => (
          <div key={key} className={index === 0 ? "story-window__row is-selected" : "story-window__row"}>
            <RowIcon size={12} weight={index === 0 ? "fill" : "regular"} />
            <span>{t(key)}</span>
          </div>
        ))}
      </div>
      <div
        className="story-window__search"
        style={{
          top: fromTop(SEARCH_TOP),
          left: fromLeft(cellPlacement(0, 0).x - CELL_WIDTH / 2),
          width: 2 * CELL_WIDTH + 11,
        }}
      >
        <MagnifyingGlassIcon size={11} />
        <span>{t("onboarding.artwork.search")}</span>
      </div>
      {CELLS.map(([column, row]) => {
        const cell = cellPlacement(column, row);
        return (
          <span
            key={`${column}-${row}`}
            className="story-window__cell"
            style={{
              left: fromLeft(cell.x - CELL_WIDTH / 2),
              top: fromTop(cell.y - CELL_HEIGHT / 2),
              width: CELL_WIDTH,
              height: CELL_HEIGHT,
            }}
          />
        );
      })}
    </div>
  );
}
