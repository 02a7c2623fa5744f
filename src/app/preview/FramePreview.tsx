// The library frame with placeholder columns. It stands where the start-up phases will route, until the session,
// the data hub and the library screens exist; it uses only the frame's own pieces.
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
import { hasBackEnd, invoke } from "../bridge";
import { PopupMenu, MessageDialog, type MenuItem, type Point } from "../dialogs";
import {
  AppShell,
  NO_MODELS,
  NavigationProvider,
  SMART_SECTIONS,
  sameView,
  smartSectionTitle,
  useNavigation,
  viewSubtitle,
  viewTitle,
  type FrameLibrary,
  type View,
} from "../frame";
import { useI18n } from "../i18n";
import { BrandLockup, SectionHeader, SidebarRow, SidebarSectionHeader, UtilityBar } from "../pieces";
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

function PreviewContent() {
  const { view } = useNavigation();
  return (
    <div className="content">
      <UtilityBar />
      <SectionHeader title={viewTitle(view, NO_MODELS)} subtitle={viewSubtitle(view, NO_MODELS)} />
      <div className="preview-body" />
    </div>
  );
}

function PreviewShell() {
  const { nativeText } = useI18n();
  const [notice, setNotice] = useState(false);
  const library = useMemo<FrameLibrary>(
    () => ({
      models: NO_MODELS,
      selection: [],
      rescan: () => {
        if (hasBackEnd()) invoke("library_rescan").catch(() => {});
      },
      beginRename: () => {},
      beginNewProject: () => setNotice(true),
      beginNewCollection: () => setNotice(true),
    }),
    [],
  );
  return (
    <AppShell
      library={library}
      sidebar={<PreviewSidebar />}
      content={<PreviewContent />}
      inspector={<aside className="preview-inspector" />}
      overlays={
        notice && (
          <MessageDialog
            title={nativeText("Action needed")}
            message={nativeText("Choose a Glimbra folder first.")}
            onClose={() => setNotice(false)}
          />
        )
      }
    />
  );
}

export function FramePreview() {
  return (
    <NavigationProvider>
      <PreviewShell />
    </NavigationProvider>
  );
}
