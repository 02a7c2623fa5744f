// One screen per start-up phase; the library phase mounts the library frame, afresh for each folder.
import { CaptureMenu, LibraryDialogHost } from "./capture-actions";
import { DuplicatesView } from "./duplicates";
import {
  CollectionDialogs,
  CollectionsOverview,
  ProjectDialogs,
  ProjectsOverview,
  SourcesOverview,
} from "./containers";
import type { NavigationReport } from "./frame";
import { InspectorPanel } from "./inspector";
import { LibraryWindow } from "./library-window";
import { PrivacyNoticeHint, StatisticsPrompt } from "./privacy";
import { RuleDialogs, RulesSection } from "./rules";
import { SettingsPage } from "./settings";
import { FolderSetupScreen } from "./setup/FolderSetupScreen";
import { FolderUnavailableScreen } from "./setup/FolderUnavailableScreen";
import { trackEvent } from "./statistics";
import { WelcomeStory } from "./story/WelcomeStory";
import { LaunchingScreen } from "./session/LaunchingScreen";
import { folderUnavailableText } from "./session/launchState";
import { useSession } from "./session/SessionProvider";

function reportNavigation(report: NavigationReport): void {
  const { event, ...props } = report;
  trackEvent({ name: event, props });
}

const SCREENS = {
  settings: SettingsPage,
  rules: RulesSection,
  duplicatesView: DuplicatesView,
  projectsOverview: ProjectsOverview,
  collectionsOverview: CollectionsOverview,
  sourcesOverview: SourcesOverview,
};

export function PhaseRouter() {
  const { phase, storyStep, retryFolder, revealGlimbraFolder } = useSession();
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
        <LibraryWindow
          key={phase.folder}
          onUnavailable={retryFolder}
          onReport={reportNavigation}
          inspector={<InspectorPanel />}
          captureMenu={CaptureMenu}
          screens={SCREENS}
          revealGlimbraFolder={revealGlimbraFolder}
          sidebarNotice={<PrivacyNoticeHint />}
          overlays={
            <>
              <LibraryDialogHost
                projectDialogs={<ProjectDialogs />}
                collectionDialogs={<CollectionDialogs />}
                ruleDialogs={<RuleDialogs />}
              />
              <StatisticsPrompt />
            </>
          }
        />
      );
  }
}
