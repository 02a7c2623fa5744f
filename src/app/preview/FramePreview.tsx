// The library frame over the data hub, shown in the library phase: a plain list of captures in place of the grid,
// the inspector and the capture dialogs, and the Settings page for the Settings view.
import {
  ClockIcon,
  DesktopTowerIcon,
  FoldersIcon,
  GearSixIcon,
  SparkleIcon,
  SquaresFourIcon,
  StackIcon,
  StarIcon,
  type Icon,
} from "@phosphor-icons/react";
import { useMemo, useState } from "react";
import { CaptureMenu, LibraryDialogHost } from "../capture-actions";
import { PopupMenu, type MenuItem, type Point } from "../dialogs";
import {
  AppShell,
  SMART_SECTIONS,
  sameView,
  smartSectionTitle,
  useNavigation,
  viewSubtitle,
  viewTitle,
  type LibraryModels,
  type View,
} from "../frame";
import { useI18n } from "../i18n";
import { InspectorPanel } from "../inspector";
import { clickSelection, useFrameLibrary, useLibrary } from "../library";
import { BrandLockup, SectionHeader, SidebarRow, SidebarSectionHeader, UtilityBar } from "../pieces";
import { StatisticsPrompt } from "../privacy";
import { SettingsPage } from "../settings";
import "./preview.css";

interface Row {
  view: View;
  icon: Icon;
  titleKey: string;
  isSelected?: (view: View) => boolean;
}

const LIBRARY_ROWS: readonly Row[] = [
  { view: { kind: "allCaptures" }, icon: SquaresFourIcon, titleKey: "shell.nav.allCaptures" },
  { view: { kind: "recents" }, icon: ClockIcon, titleKey: "shell.nav.recents" },
  { view: { kind: "favorites" }, icon: StarIcon, titleKey: "shell.nav.favorites" },
  { view: { kind: "screenshots" }, icon: DesktopTowerIcon, titleKey: "shell.nav.screenshots" },
  {
    view: { kind: "smart", section: "unorganised" },
    icon: SparkleIcon,
    titleKey: "shell.nav.smart",
    isSelected: (view) => view.kind === "smart" || view.kind === "source",
  },
  {
    view: { kind: "collections" },
    icon: StackIcon,
    titleKey: "shell.nav.collections",
    isSelected: (view) => view.kind === "collections" || view.kind === "collection",
  },
];
const PROJECT_ROWS: readonly Row[] = [{ view: { kind: "projects" }, icon: FoldersIcon, titleKey: "shell.nav.allProjects" }];

function PreviewSidebar() {
  const { t } = useI18n();
  const { view, navigate, openSmart, openSettings } = useNavigation();
  const [menuAt, setMenuAt] = useState<Point | null>(null);

  const go = (row: Row) => (row.view.kind === "smart" ? openSmart() : navigate(row.view));
  const menuItems: MenuItem[] = [
    ...[...LIBRARY_ROWS, ...PROJECT_ROWS]
      .filter((row) => row.view.kind !== "smart")
      .map((row) => ({ label: t(row.titleKey), checked: sameView(view, row.view), onSelect: () => go(row) })),
    { separator: true },
    {
      label: t("shell.nav.smart"),
      submenu: SMART_SECTIONS.map((section) => ({
        label: smartSectionTitle(section),
        checked: view.kind === "smart" && view.section === section,
        onSelect: () => navigate({ kind: "smart", section }),
      })),
    },
    { separator: true },
    { label: t("shell.nav.settings"), onSelect: openSettings },
  ];

  const rowOf = (row: Row) => (
    <SidebarRow
      key={row.titleKey}
      title={t(row.titleKey)}
      icon={row.icon}
      isSelected={row.isSelected ? row.isSelected(view) : sameView(view, row.view)}
      onSelect={() => go(row)}
      onContextMenu={setMenuAt}
    />
  );

  return (
    <nav className="preview-sidebar" aria-label={t("shell.nav.library")}>
      <div className="preview-brand">
        <BrandLockup />
        <button
          type="button"
          className={view.kind === "settings" ? "icon-button is-active" : "icon-button"}
          aria-label={t("shell.nav.settings")}
          title={t("shell.nav.settings")}
          onClick={openSettings}
        >
          <GearSixIcon size={18} aria-hidden="true" />
        </button>
      </div>
      <div className="preview-rows">
        <SidebarSectionHeader title={t("shell.nav.library")} />
        {LIBRARY_ROWS.map(rowOf)}
        <SidebarSectionHeader title={t("shell.nav.projects")} />
        {PROJECT_ROWS.map(rowOf)}
      </div>
      {menuAt && (
        <PopupMenu items={menuItems} at={menuAt} label={t("shell.nav.library")} onClose={() => setMenuAt(null)} />
      )}
    </nav>
  );
}

function PreviewCaptures() {
  const { allCaptures, selection, setSelection } = useLibrary();
  const [menu, setMenu] = useState<{ id: string; at: Point } | null>(null);
  const order = useMemo(() => allCaptures.map((capture) => capture.id), [allCaptures]);
  return (
    <ul className="preview-captures">
      {allCaptures.map((capture) => (
        <li key={capture.id}>
          <button
            type="button"
            className={selection.ids.has(capture.id) ? "preview-capture is-selected" : "preview-capture"}
            data-capture-id={capture.id}
            onClick={(event) =>
              setSelection(clickSelection(selection, capture.id, order, { shift: event.shiftKey, ctrl: event.ctrlKey }))
            }
            onContextMenu={(event) => {
              event.preventDefault();
              if (!selection.ids.has(capture.id)) setSelection(clickSelection(selection, capture.id, order, {}));
              setMenu({ id: capture.id, at: { x: event.clientX, y: event.clientY } });
            }}
          >
            {capture.filename}
          </button>
        </li>
      ))}
      {menu && <CaptureMenu captureId={menu.id} order={order} at={menu.at} onClose={() => setMenu(null)} />}
    </ul>
  );
}

function PreviewContent({ models }: { models: LibraryModels }) {
  const { view, goBack } = useNavigation();
  if (view.kind === "settings") {
    return (
      <div className="content">
        <SettingsPage onClose={goBack} />
      </div>
    );
  }
  return (
    <div className="content">
      <UtilityBar />
      <SectionHeader title={viewTitle(view, models)} subtitle={viewSubtitle(view, models)} />
      <div className="preview-body">
        <PreviewCaptures />
      </div>
    </div>
  );
}

export function FramePreview() {
  const library = useFrameLibrary();
  return (
    <AppShell
      library={library}
      sidebar={<PreviewSidebar />}
      content={<PreviewContent models={library.models} />}
      inspector={<InspectorPanel />}
      overlays={
        <>
          <LibraryDialogHost />
          <StatisticsPrompt />
        </>
      }
    />
  );
}
