// The library frame with the data hub, the inspector and the capture dialogs, and a plain list of captures in place
// of the grid. It stands where the start-up phases will route, until the session and the library screens exist.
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
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { hasBackEnd, invoke } from "../bridge";
import { CaptureMenu, LibraryDialogHost } from "../capture-actions";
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
import { InspectorPanel } from "../inspector";
import { LibraryProvider, clickSelection, useFrameLibrary, useLibrary } from "../library";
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

function PreviewContent({ captures }: { captures?: ReactNode }) {
  const { view } = useNavigation();
  return (
    <div className="content">
      <UtilityBar />
      <SectionHeader title={viewTitle(view, NO_MODELS)} subtitle={viewSubtitle(view, NO_MODELS)} />
      <div className="preview-body">{captures}</div>
    </div>
  );
}

interface PreviewShellProps {
  frame: FrameLibrary;
  inspector: ReactNode;
  dialogs?: ReactNode;
  content: ReactNode;
}

function PreviewShell({ frame, inspector, dialogs, content }: PreviewShellProps) {
  const { nativeText } = useI18n();
  const [notice, setNotice] = useState(false);
  // The project and collection editors are not part of this preview.
  const library = useMemo(
    () => ({ ...frame, beginNewProject: () => setNotice(true), beginNewCollection: () => setNotice(true) }),
    [frame],
  );
  return (
    <AppShell
      library={library}
      sidebar={<PreviewSidebar />}
      content={content}
      inspector={inspector}
      overlays={
        <>
          {dialogs}
          {notice && (
            <MessageDialog
              title={nativeText("Action needed")}
              message={nativeText("Choose a Glimbra folder first.")}
              onClose={() => setNotice(false)}
            />
          )}
        </>
      }
    />
  );
}

function LibraryPreview() {
  const frame = useFrameLibrary();
  return (
    <PreviewShell
      frame={frame}
      content={<PreviewContent captures={<PreviewCaptures />} />}
      inspector={<InspectorPanel />}
      dialogs={<LibraryDialogHost />}
    />
  );
}

const NO_LIBRARY: FrameLibrary = {
  models: NO_MODELS,
  selection: [],
  rescan: () => {},
  beginRename: () => {},
  beginNewProject: () => {},
  beginNewCollection: () => {},
};

export function FramePreview() {
  // undefined while the saved Glimbra folder is being read; null when there is none.
  const [folder, setFolder] = useState<string | null | undefined>(() => (hasBackEnd() ? undefined : null));
  useEffect(() => {
    if (!hasBackEnd()) return;
    invoke<{ settings?: { glimbraFolder?: string | null } }>("launch_state").then(
      (reply) => setFolder(reply?.settings?.glimbraFolder ?? null),
      () => setFolder(null),
    );
  }, []);
  if (folder === undefined) return null;
  return (
    <NavigationProvider>
      {folder === null ? (
        <PreviewShell frame={NO_LIBRARY} content={<PreviewContent />} inspector={<aside className="preview-inspector" />} />
      ) : (
        <LibraryProvider key={folder}>
          <LibraryPreview />
        </LibraryProvider>
      )}
    </NavigationProvider>
  );
}
