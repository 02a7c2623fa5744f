// Where the start stands: the back end's launch state, the start-up phase it leads to, and the sentence for a
// Glimbra folder that cannot be used.
import { t } from "../i18n";

export type FolderStatus = "available" | "missing" | "notAFolder" | "unreadable" | "overlapping";

/** The two keys of the settings record the start reads. */
export interface LaunchSettings {
  glimbraFolder: string | null;
  folderSetupCompleted: boolean;
}

export interface LaunchState {
  settings: LaunchSettings;
  /** The welcome story was finished or skipped. */
  productOnboardingSeen: boolean;
  /** Null when no folder is set or set-up is not completed. */
  folderStatus: FolderStatus | null;
}

export type Phase =
  | { kind: "launching" }
  | { kind: "settingsUnavailable"; reason: string }
  | { kind: "story" }
  | { kind: "folderSetup" }
  | { kind: "folderUnavailable"; path: string | null; status: FolderStatus }
  | { kind: "library"; folder: string };

export const defaultLaunchState: LaunchState = {
  settings: { glimbraFolder: null, folderSetupCompleted: false },
  productOnboardingSeen: false,
  folderStatus: null,
};

const FOLDER_STATUSES: readonly string[] = ["available", "missing", "notAFolder", "unreadable", "overlapping"];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Reads the answer of `launch_state`; what it lacks or gets wrong reads as the default. */
export function readLaunchState(value: unknown): LaunchState {
  if (!isRecord(value)) return defaultLaunchState;
  const settings = isRecord(value.settings) ? value.settings : {};
  const folder =
    typeof settings.glimbraFolder === "string" && settings.glimbraFolder !== "" ? settings.glimbraFolder : null;
  const status =
    typeof value.folderStatus === "string" && FOLDER_STATUSES.includes(value.folderStatus) ? value.folderStatus : null;
  return {
    settings: { glimbraFolder: folder, folderSetupCompleted: settings.folderSetupCompleted === true },
    productOnboardingSeen: value.productOnboardingSeen === true,
    folderStatus: status as FolderStatus | null,
  };
}

export function phaseFromLaunchState(state: LaunchState): Phase {
  if (!state.productOnboardingSeen) return { kind: "story" };
  if (!state.settings.folderSetupCompleted) return { kind: "folderSetup" };
  const folder = state.settings.glimbraFolder;
  if (folder !== null && state.folderStatus === "available") return { kind: "library", folder };
  return { kind: "folderUnavailable", path: folder, status: state.folderStatus ?? "missing" };
}

/** The last non-empty part of a path split at either slash; the whole path when it has none. */
export function folderName(path: string): string {
  const parts = path.split(/[\\/]/).filter((part) => part !== "");
  return parts.length > 0 ? parts[parts.length - 1] : path;
}

export function folderUnavailableText(status: FolderStatus, path: string | null): string {
  const name = folderName(path ?? "");
  if (status === "notAFolder") return t("onboarding.unavailable.notAFolder", { name });
  if (status === "unreadable") return t("onboarding.unavailable.unreadable", { name });
  return t("onboarding.unavailable.missing");
}
