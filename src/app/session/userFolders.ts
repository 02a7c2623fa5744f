// The names of the user's own folders as their file manager shows them, for the texts of the onboarding screens.
import { t } from "../i18n";

export type UserFolder = "desktop" | "documents" | "downloads" | "pictures";

/** What the system calls each folder ("Scaricati" on an Italian desktop); null where it has none. */
export type SystemFolderNames = Readonly<Record<UserFolder, string | null>>;

export const NO_SYSTEM_FOLDER_NAMES: SystemFolderNames = {
  desktop: null,
  documents: null,
  downloads: null,
  pictures: null,
};

const FOLDERS: readonly UserFolder[] = ["desktop", "documents", "downloads", "pictures"];

export function readSystemFolderNames(value: unknown): SystemFolderNames {
  if (typeof value !== "object" || value === null) return NO_SYSTEM_FOLDER_NAMES;
  const record = value as Record<string, unknown>;
  const names = { ...NO_SYSTEM_FOLDER_NAMES };
  for (const folder of FOLDERS) {
    const name = record[folder];
    if (typeof name === "string" && name.trim() !== "") names[folder] = name;
  }
  return names;
}

/**
 * Each folder by the name the user's file manager shows, or, where the system has no such folder, by the name the
 * desktop gives it in the page's language.
 */
export function userFolderNames(system: SystemFolderNames): Readonly<Record<UserFolder, string>> {
  return {
    desktop: system.desktop ?? t("onboarding.explorer.desktop"),
    documents: system.documents ?? t("onboarding.explorer.documents"),
    downloads: system.downloads ?? t("onboarding.explorer.downloads"),
    pictures: system.pictures ?? t("onboarding.explorer.pictures"),
  };
}
