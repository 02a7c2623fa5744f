// What the Settings page says about the Glimbra folder's state and the Screenshots source's state.
import { nativeText, t } from "../i18n";
import type { FolderStatus } from "../session/launchState";
import type { ScreenshotsView } from "./useSettingsStatus";

export function folderStatusText(status: FolderStatus | null): string {
  switch (status) {
    case "available":
      return t("shell.settings.available");
    case "missing":
      return t("shell.settings.missing");
    case "notAFolder":
      return t("shell.settings.notAFolder");
    case "unreadable":
      return t("shell.settings.unreadable");
    case "overlapping":
      return t("shell.settings.overlapping");
    default:
      return t("shell.settings.noFolder");
  }
}

export type ScreenshotsAction = "sync" | "retry" | "disconnect" | "choose";

export interface ScreenshotsSectionModel {
  status: string;
  /** The status is the connected folder's path. */
  statusIsPath: boolean;
  /** Further rows: label and value. */
  rows: [string, string][];
  note: string;
  buttons: { label: string; action: ScreenshotsAction; primary?: boolean }[];
}

/** The Screenshots section's rows, note and buttons for the source's state; `formatCount` writes a number. */
export function screenshotsSectionModel(
  state: ScreenshotsView | null,
  formatCount: (count: number) => string = String,
): ScreenshotsSectionModel {
  if (state?.status === "connected") {
    return {
      status: state.path,
      statusIsPath: true,
      rows: state.hasScanned ? [[t("shell.settings.screenshotsFound"), formatCount(state.count)]] : [],
      note: t("shell.settings.connectedNote"),
      buttons: [
        { label: t("shell.settings.syncNow"), action: "sync" },
        { label: t("shell.settings.changeFolder"), action: "choose" },
        { label: t("shell.settings.disconnect"), action: "disconnect" },
      ],
    };
  }
  if (state?.status === "needsReconnect") {
    return {
      status: t("shell.settings.needsReconnecting"),
      statusIsPath: false,
      rows: [[t("shell.settings.folder"), state.path]],
      note: nativeText(state.reason),
      buttons: [
        { label: t("shell.settings.tryAgain"), action: "retry" },
        { label: t("shell.settings.reconnect"), action: "choose" },
        { label: t("shell.settings.disconnect"), action: "disconnect" },
      ],
    };
  }
  if (state?.status === "notConnected") {
    return {
      status: t("shell.settings.notConnected"),
      statusIsPath: false,
      rows: [],
      note: t("shell.settings.notConnectedNote"),
      buttons: [{ label: t("shell.settings.connectScreenshots"), action: "choose", primary: true }],
    };
  }
  return { status: t("shell.settings.unknown"), statusIsPath: false, rows: [], note: "", buttons: [] };
}
