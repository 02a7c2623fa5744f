// The library window: navigation, the data hub and dragging around the three columns.
import { revealItemInDir } from "../bridge";
import { DragProvider } from "../drag";
import { AppShell, NavigationProvider } from "../frame";
import { LibraryProvider, useFrameLibrary, useLibrary } from "../library";
import { ContentColumn, RevealFolderSlot } from "../content";
import { SidebarPanel } from "../sidebar";
import { useCallback, type ReactNode } from "react";

export interface LibraryWindowProps {
  /** The inspector column. */
  inspector?: ReactNode;
  /** Dialogs and anything else above the columns. */
  overlays?: ReactNode;
}

function Columns({ inspector, overlays }: LibraryWindowProps) {
  const frame = useFrameLibrary();
  const { index } = useLibrary();
  const root = index.rootPath;
  const revealFolder = useCallback(() => {
    if (root) revealItemInDir(root).catch(() => {});
  }, [root]);
  return (
    <RevealFolderSlot.Provider value={revealFolder}>
      <AppShell
        library={frame}
        sidebar={<SidebarPanel />}
        content={<ContentColumn />}
        inspector={inspector ?? <aside className="inspector-column" />}
        overlays={overlays}
      />
    </RevealFolderSlot.Provider>
  );
}

export function LibraryWindow(props: LibraryWindowProps) {
  return (
    <NavigationProvider>
      <LibraryProvider>
        <DragProvider>
          <Columns {...props} />
        </DragProvider>
      </LibraryProvider>
    </NavigationProvider>
  );
}
