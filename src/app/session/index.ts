// The start: where it stands, the operations of the onboarding and folder screens, and the screen per phase.
export {
  SessionProvider,
  readFolderInfo,
  useSession,
  type FolderInfo,
  type FolderOptions,
  type ScreenshotsSetup,
  type Session,
} from "./SessionProvider";
export {
  defaultLaunchState,
  folderName,
  folderUnavailableText,
  phaseFromLaunchState,
  readLaunchState,
  type FolderStatus,
  type LaunchState,
  type Phase,
} from "./launchState";
export { LaunchingScreen } from "./LaunchingScreen";
export { PhaseRouter } from "./PhaseRouter";
