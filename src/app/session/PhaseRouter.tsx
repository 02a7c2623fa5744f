// One screen per start-up phase; the library phase mounts the library frame, afresh for each folder.
import { DragProvider } from "../drag";
import { NavigationProvider, type NavigationReport } from "../frame";
import { LibraryProvider } from "../library";
import { FramePreview } from "../preview/FramePreview";
import { FolderSetupScreen } from "../setup/FolderSetupScreen";
import { FolderUnavailableScreen } from "../setup/FolderUnavailableScreen";
import { trackEvent } from "../statistics";
import { WelcomeStory } from "../story/WelcomeStory";
import { LaunchingScreen } from "./LaunchingScreen";
import { folderUnavailableText } from "./launchState";
import { useSession } from "./SessionProvider";

function reportNavigation(report: NavigationReport): void {
  const { event, ...props } = report;
  trackEvent({ name: event, props });
}

export function PhaseRouter() {
  const { phase, storyStep, retryFolder } = useSession();
  switch (phase.kind) {
    case "launching":
      return <LaunchingScreen />;
    case "settingsUnavailable":
      return <FolderUnavailableScreen path={null} reason={phase.reason} settingsMode />;
    case "story":
      return <WelcomeStory step={storyStep} />;
    case "folderSetup":
      return <FolderSetupScreen />;
    case "folderUnavailable":
      return <FolderUnavailableScreen path={phase.path} reason={folderUnavailableText(phase.status, phase.path)} />;
    case "library":
      // Another folder mounts a fresh data hub; the hub reporting the folder gone runs the launch again.
      return (
        <NavigationProvider onReport={reportNavigation}>
          <LibraryProvider key={phase.folder} onUnavailable={retryFolder}>
            <DragProvider>
              <FramePreview />
            </DragProvider>
          </LibraryProvider>
        </NavigationProvider>
      );
  }
}
