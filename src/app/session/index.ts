// The start: where it stands, and the operations of the onboarding and folder screens (src/app/PhaseRouter.tsx
// picks the screen per phase).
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
export { userFolderNames, type SystemFolderNames, type UserFolder } from "./userFolders";
