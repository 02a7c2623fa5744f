// The left column: the lockup with Settings, the library's rows, the projects (each a drop target for captures),
// the projects hint and the storage summary.
import {
  ClockIcon,
  DesktopTowerIcon,
  FoldersIcon,
  GearSixIcon,
  SparkleIcon,
  SquaresFourIcon,
  StackIcon,
  StarIcon,
} from "@phosphor-icons/react";
import { useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { useClock } from "../captures";
import { projectMenuItems } from "../containers";
import { appearanceColor, appearanceIcon } from "../content/appearance";
import { PopupMenu, hasCommandModifier, useDialogActions, type MenuItem, type Point } from "../dialogs";
import { dropStateOf, projectDropKey, useDrag } from "../drag";
import { useNavigation, type View } from "../frame";
import { readLocalValue, useI18n, writeLocalValue } from "../i18n";
import {
  favoriteCountOf,
  recentsOf,
  useLibraryActions,
  useLibraryIndex,
  useLibraryModels,
  useMetadata,
  useScreenshots,
  type Project,
} from "../library";
import { BrandLockup, PillButton, SidebarHint, SidebarRow, SidebarSectionHeader } from "../pieces";
import { StorageSummary } from "./StorageSummary";
import { useLeavingRows } from "./useLeavingRows";

const HINT_KEY = "projectsHintDismissed";
const HINT_BELOW_PROJECTS = 3;

type OpenMenu = { kind: "screenshots"; at: Point } | { kind: "project"; project: Project; at: Point };

/** Down and Up walk the enabled rows outside inert parts, and the view follows. */
function walkRows(event: KeyboardEvent<HTMLElement>) {
  if ((event.key !== "ArrowDown" && event.key !== "ArrowUp") || hasCommandModifier(event)) return;
  const rows = [...event.currentTarget.querySelectorAll<HTMLButtonElement>("[data-sidebar-row]")].filter(
    (row) => !row.disabled && !row.closest("[inert]"),
  );
  const index = rows.indexOf(document.activeElement as HTMLButtonElement);
  let target: HTMLButtonElement | undefined;
  if (index < 0) target = event.key === "ArrowDown" ? rows[0] : undefined;
  else target = rows[index + (event.key === "ArrowDown" ? 1 : -1)];
  event.preventDefault();
  if (!target) return;
  target.focus();
  target.click();
}

export interface SidebarPanelProps {
  /** The privacy notice, shown below the library's rows while it has something to say. */
  notice?: ReactNode;
}

export function SidebarPanel({ notice }: SidebarPanelProps) {
  const { t, formatNumber } = useI18n();
  const { view, navigate, openSmart, openSettings } = useNavigation();
  const hub = { ...useLibraryActions(), ...useDialogActions() };
  const { drag } = useDrag();
  const { index, allCaptures } = useLibraryIndex();
  const { library, collectionsLoaded } = useLibraryModels();
  const { metadata } = useMetadata();
  const screenshots = useScreenshots();
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [hintDismissed, setHintDismissed] = useState(() => readLocalValue(HINT_KEY) === "true");
  const scrollRef = useRef<HTMLDivElement>(null);
  const [scrollbar, setScrollbar] = useState(0);

  const now = useClock();
  // Apart, so that a star counts the favourites by the capture it touched and never the recent captures again.
  const recents = useMemo(() => recentsOf(allCaptures, now).length, [allCaptures, now]);
  const favorites = useMemo(() => favoriteCountOf(allCaptures, metadata), [allCaptures, metadata]);
  const counts = useMemo(
    () => (index.hasScanned ? { all: index.captures.length, recents, favorites } : null),
    [index.hasScanned, index.captures, recents, favorites],
  );
  const connection = screenshots.connection;
  const screenshotsCount =
    connection.status === "connected" && connection.hasScanned ? connection.captures.length : undefined;
  const projectRows = useLeavingRows(library.projects, index.hasScanned);

  useLayoutEffect(() => {
    const element = scrollRef.current;
    if (!element) return undefined;
    // Measured once per frame at most: reading the widths lays the page out.
    let frame = 0;
    const measure = () => {
      frame = 0;
      setScrollbar(element.offsetWidth - element.clientWidth);
    };
    const schedule = () => {
      if (frame === 0) frame = window.requestAnimationFrame(measure);
    };
    measure();
    const resize = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(schedule);
    resize?.observe(element);
    const children = typeof MutationObserver === "undefined" ? null : new MutationObserver(schedule);
    children?.observe(element, { childList: true });
    return () => {
      resize?.disconnect();
      children?.disconnect();
      if (frame !== 0) window.cancelAnimationFrame(frame);
    };
  }, []);

  // A project's menu closes when the project goes away.
  const shownMenu =
    menu?.kind === "project" && !library.projects.some((project) => project.id === menu.project.id) ? null : menu;

  const count = (value: number | undefined) =>
    value === undefined ? {} : { count: value, countText: formatNumber(value) };
  const row = (key: string, title: string, icon: typeof StarIcon, target: View, selected: boolean, value?: number) => (
    <SidebarRow
      key={key}
      title={title}
      icon={icon}
      isSelected={selected}
      onSelect={() => navigate(target)}
      {...count(value)}
    />
  );

  const dismissHint = () => {
    writeLocalValue(HINT_KEY, "true");
    setHintDismissed(true);
  };
  const showHint = index.hasScanned && !hintDismissed && library.projects.length < HINT_BELOW_PROJECTS;

  const menuItems = (open: OpenMenu): MenuItem[] => {
    if (open.kind === "project") return projectMenuItems(open.project.id, hub);
    if (connection.status === "connected") {
      return [
        { label: t("shell.settings.syncNow"), onSelect: () => void hub.syncScreenshots() },
        { label: t("shell.sidebar.showScreenshotsFolder"), onSelect: () => void hub.revealScreenshots() },
        { separator: true },
        { label: t("shell.sidebar.disconnectScreenshots"), onSelect: () => void hub.disconnectScreenshots() },
      ];
    }
    return [{ label: t("shell.settings.connectScreenshots"), onSelect: () => void hub.connectScreenshots() }];
  };

  return (
    <nav className="sidebar" aria-label={t("shell.nav.library")}>
      <div className="sidebar-brand">
        <BrandLockup wordmarkHeight={18} />
        <button
          type="button"
          className={view.kind === "settings" ? "icon-button is-active" : "icon-button"}
          style={{ marginRight: scrollbar }}
          aria-label={t("shell.nav.settings")}
          title={t("shell.sidebar.settingsHelp")}
          onClick={openSettings}
        >
          <GearSixIcon size={18} aria-hidden="true" />
        </button>
      </div>
      <div ref={scrollRef} className="sidebar-scroll" onKeyDown={walkRows}>
        <SidebarSectionHeader title={t("shell.nav.library")} />
        {row(
          "all",
          t("shell.nav.allCaptures"),
          SquaresFourIcon,
          { kind: "allCaptures" },
          view.kind === "allCaptures",
          counts?.all,
        )}
        {row(
          "recents",
          t("shell.nav.recents"),
          ClockIcon,
          { kind: "recents" },
          view.kind === "recents",
          counts?.recents,
        )}
        {row(
          "favorites",
          t("shell.nav.favorites"),
          StarIcon,
          { kind: "favorites" },
          view.kind === "favorites",
          counts?.favorites,
        )}
        <SidebarRow
          title={t("shell.nav.screenshots")}
          icon={DesktopTowerIcon}
          isSelected={view.kind === "screenshots"}
          onSelect={() => navigate({ kind: "screenshots" })}
          onContextMenu={(at) => setMenu({ kind: "screenshots", at })}
          {...count(screenshotsCount)}
        />
        <SidebarRow
          title={t("shell.nav.smart")}
          icon={SparkleIcon}
          isSelected={view.kind === "smart" || view.kind === "source"}
          onSelect={openSmart}
        />
        {row(
          "collections",
          t("shell.nav.collections"),
          StackIcon,
          { kind: "collections" },
          view.kind === "collections" || view.kind === "collection",
          collectionsLoaded ? library.collections.length : undefined,
        )}
        {notice}
        <SidebarSectionHeader title={t("shell.nav.projects")}>
          <PillButton
            title={t("shell.sidebar.new")}
            help={t("shell.sidebar.newProjectHelp")}
            onClick={() => hub.beginNewProject()}
          />
        </SidebarSectionHeader>
        {showHint && <SidebarHint text={t("shell.sidebar.projectsHint")} onDismiss={dismissHint} />}
        {row(
          "projects",
          t("shell.nav.allProjects"),
          FoldersIcon,
          { kind: "projects" },
          view.kind === "projects",
          index.hasScanned ? library.projects.length : undefined,
        )}
        {projectRows.map(({ item: project, phase }) => {
          const key = projectDropKey(project.name);
          const isLeaving = phase === "leaving";
          return (
            <div
              key={project.id}
              className={`sidebar-project is-${phase}`}
              inert={isLeaving}
              aria-hidden={isLeaving || undefined}
            >
              <SidebarRow
                title={project.name}
                icon={appearanceIcon(project.appearance?.icon)}
                iconTint={appearanceColor(project.appearance?.color)}
                isSelected={view.kind === "project" && (view.id ?? view.name) === project.id}
                onSelect={() => navigate({ kind: "project", name: project.name, id: project.id })}
                onContextMenu={(at) => setMenu({ kind: "project", project, at })}
                dropKey={key}
                // No tooltip during a drag: it would cover the badge, which says what a drop does here.
                dropHelp={drag ? undefined : t("shell.sidebar.dropIntoProject", { name: project.name })}
                dropState={dropStateOf(drag, key)}
                {...count(project.captureCount)}
              />
            </div>
          );
        })}
      </div>
      <StorageSummary index={index} />
      {shownMenu && (
        <PopupMenu
          items={menuItems(shownMenu)}
          at={shownMenu.at}
          label={
            shownMenu.kind === "project"
              ? t("shell.sidebar.actionsFor", { name: shownMenu.project.name })
              : t("shell.sidebar.screenshotsActions")
          }
          onClose={() => setMenu(null)}
        />
      )}
    </nav>
  );
}
