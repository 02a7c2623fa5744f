// One screen per start-up phase; the library phase mounts the library frame, afresh for each folder.
import { FramePreview } from "../preview/FramePreview";
import { FolderSetupScreen } from "../setup/FolderSetupScreen";
import { FolderUnavailableScreen } from "../setup/FolderUnavailableScreen";
import { WelcomeStory } from "../story/WelcomeStory";
import { LaunchingScreen } from "./LaunchingScreen";
import { folderUnavailableText } from "./launchState";
import { useSession } from "./SessionProvider";

export function PhaseRouter() {
  const { phase, storyStep } = useSession();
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
      return <FramePreview key={phase.folder} />;
  }
}
