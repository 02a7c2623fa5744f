// The library window: navigation, the data hub and dragging around the three columns. The start-up phases mount it
// once per Glimbra folder (keyed by the folder) and hand it the pieces that live elsewhere: the inspector, the capture
// menu, the dialog host, the overview and settings screens, the privacy notice, revealing the Glimbra folder and
// usage statistics.
import { useCallback, type ComponentType, type ReactNode } from "react";
import { revealItemInDir } from "../bridge";
import { CaptureMenuSlot, type CaptureMenuProps } from "../captures";
import { ContentColumn, ContentScreensSlot, RevealFolderSlot, type ContentScreens } from "../content";
import { DragProvider } from "../drag";
import { AppShell, NavigationProvider, type NavigationReport } from "../frame";
import { LibraryProvider, useFrameLibrary, useLibraryIndex } from "../library";
import { SidebarPanel } from "../sidebar";

export interface LibraryWindowProps {
  /** The inspector column; an empty column without one. */
  inspector?: ReactNode;
  /** The dialog host and anything else above the columns. */
  overlays?: ReactNode;
  /** The menu that right-click, the menu key and a card's "more" button open on a capture. */
  captureMenu?: ComponentType<CaptureMenuProps>;
  /** The settings page and the overviews; a missing one shows its header over an empty body. */
  screens?: ContentScreens;
  /** Reveals the Glimbra folder; without it the folder is shown through the file manager directly. */
  revealGlimbraFolder?: () => void;
  /** The privacy notice in the sidebar. */
  sidebarNotice?: ReactNode;
  /** Receives what the window reports to usage statistics. */
  onReport?: (report: NavigationReport) => void;
  /** Called when the back end reports the Glimbra folder gone. */
  onUnavailable?: () => void;
}

const NO_SCREENS: ContentScreens = {};

function ignore(): void {}

function Columns({
  inspector,
  overlays,
  captureMenu,
  screens,
  revealGlimbraFolder,
  sidebarNotice,
}: LibraryWindowProps) {
  const frame = useFrameLibrary();
  const { index } = useLibraryIndex();
  const root = index.rootPath;
  const revealDirectly = useCallback(() => {
    if (root) revealItemInDir(root).catch(ignore);
  }, [root]);
  return (
    <RevealFolderSlot.Provider value={revealGlimbraFolder ?? revealDirectly}>
      <ContentScreensSlot.Provider value={screens ?? NO_SCREENS}>
        <CaptureMenuSlot.Provider value={captureMenu ?? null}>
          <AppShell
            library={frame}
            sidebar={<SidebarPanel notice={sidebarNotice} />}
            content={<ContentColumn />}
            inspector={inspector ?? <aside className="inspector-column" />}
            overlays={overlays}
          />
        </CaptureMenuSlot.Provider>
      </ContentScreensSlot.Provider>
    </RevealFolderSlot.Provider>
  );
}

export function LibraryWindow({ onReport, onUnavailable, ...columns }: LibraryWindowProps) {
  return (
    <NavigationProvider onReport={onReport}>
      <LibraryProvider onUnavailable={onUnavailable}>
        <DragProvider>
          <Columns {...columns} />
        </DragProvider>
      </LibraryProvider>
    </NavigationProvider>
  );
}
