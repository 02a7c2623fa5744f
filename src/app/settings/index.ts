// The Settings page and what it shows.
export { SettingsPage } from "./SettingsPage";
export { folderStatusText, screenshotsSectionModel } from "./model";
export { useSettingsStatus, type LibraryStatus, type ScreenshotsView, type SettingsStatus } from "./useSettingsStatus";
