// The facts the Settings page shows, kept current from the back end: the Glimbra folder, the Screenshots source and
// the library, asked together, again on every library or Screenshots event, and every 5 s.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, hasBackEnd, invoke, listen } from "../bridge";
import { readLocalValue } from "../i18n";
import { readLaunchState, type FolderStatus } from "../session/launchState";
import { PREFERENCE_KEY, normalizePreference } from "../theme/preference";

export interface SettingsFolder {
  path: string | null;
  status: FolderStatus | null;
}

export type ScreenshotsView =
  | { status: "connected"; path: string; hasScanned: boolean; count: number }
  | { status: "notConnected"; suggestedPath: string | null }
  | { status: "needsReconnect"; path: string; reason: string; overlaps: boolean };

export interface LibraryStatus {
  isOpen: boolean;
  isScanning: boolean;
  lastScannedAt: number | null;
  captureCount: number | null;
  projectCount: number | null;
  folderBytes: number | null;
  freeBytes: number | null;
  thumbnailCacheBytes: number;
}

export interface SettingsStatus {
  folder: SettingsFolder | null;
  screenshots: ScreenshotsView | null;
  library: LibraryStatus | null;
  /** Why the settings file cannot be read, while it cannot. */
  settingsProblem: string | null;
  refresh: () => void;
  setLibrary: (change: (library: LibraryStatus) => LibraryStatus) => void;
}

const POLL_MS = 5_000;
const EVENTS = [
  "library-scanning",
  "library-changed",
  "library-unavailable",
  "screenshots-changed",
  "screenshots-scanning",
];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function text(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

function count(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

export function readScreenshotsView(value: unknown): ScreenshotsView | null {
  if (!isRecord(value)) return null;
  switch (value.status) {
    case "connected":
      return {
        status: "connected",
        path: text(value.path) ?? "",
        hasScanned: value.hasScanned === true,
        count: Array.isArray(value.captures) ? value.captures.length : 0,
      };
    case "needsReconnect":
      return {
        status: "needsReconnect",
        path: text(value.path) ?? "",
        reason: text(value.reason) ?? "",
        overlaps: value.overlaps === true,
      };
    case "notConnected":
      return { status: "notConnected", suggestedPath: text(value.suggestedPath) };
    default:
      return null;
  }
}

export function readLibraryStatus(value: unknown): LibraryStatus | null {
  if (!isRecord(value)) return null;
  return {
    isOpen: value.isOpen === true,
    isScanning: value.isScanning === true,
    lastScannedAt: count(value.lastScannedAt),
    captureCount: count(value.captureCount),
    projectCount: count(value.projectCount),
    folderBytes: count(value.folderBytes),
    freeBytes: count(value.freeBytes),
    thumbnailCacheBytes: count(value.thumbnailCacheBytes) ?? 0,
  };
}

const NO_LIBRARY: LibraryStatus = {
  isOpen: false,
  isScanning: false,
  lastScannedAt: null,
  captureCount: null,
  projectCount: null,
  folderBytes: null,
  freeBytes: null,
  thumbnailCacheBytes: 0,
};

function ignore(): void {}

export function useSettingsStatus(): SettingsStatus {
  const [folder, setFolder] = useState<SettingsFolder | null>(null);
  const [screenshots, setScreenshots] = useState<ScreenshotsView | null>(null);
  const [library, setLibraryState] = useState<LibraryStatus | null>(null);
  const [settingsProblem, setSettingsProblem] = useState<string | null>(null);
  const recovering = useRef(false);
  const mounted = useRef(true);

  const askLibrary = useCallback(() => {
    invoke("library_status")
      .then((answer) => {
        const status = readLibraryStatus(answer);
        if (mounted.current && status) setLibraryState(status);
      })
      .catch(ignore);
  }, []);

  const refresh = useCallback(() => {
    if (!hasBackEnd()) return;
    invoke("launch_state")
      .then((answer) => {
        if (!mounted.current) return;
        const state = readLaunchState(answer);
        setFolder({ path: state.settings.glimbraFolder, status: state.folderStatus });
        setSettingsProblem(null);
        if (recovering.current) {
          recovering.current = false;
          // The settings file may have missed a change of appearance while it could not be read.
          const stored = readLocalValue(PREFERENCE_KEY);
          if (stored !== null) invoke("set_appearance", { appearance: normalizePreference(stored) }).catch(ignore);
        }
      })
      .catch((error: unknown) => {
        if (!mounted.current) return;
        recovering.current = true;
        setSettingsProblem(errorText(error));
      });
    invoke("screenshots_state")
      .then((answer) => {
        const view = readScreenshotsView(answer);
        if (mounted.current && view) setScreenshots(view);
      })
      .catch(ignore);
    askLibrary();
  }, [askLibrary]);

  useEffect(() => {
    mounted.current = true;
    refresh();
    if (!hasBackEnd()) {
      return () => {
        mounted.current = false;
      };
    }
    const stops = EVENTS.map((event) => listen(event, refresh));
    const timer = window.setInterval(() => (recovering.current ? refresh() : askLibrary()), POLL_MS);
    return () => {
      mounted.current = false;
      for (const stop of stops) stop();
      window.clearInterval(timer);
    };
  }, [refresh, askLibrary]);

  const setLibrary = useCallback((change: (library: LibraryStatus) => LibraryStatus) => {
    setLibraryState((shown) => change(shown ?? NO_LIBRARY));
  }, []);

  return { folder, screenshots, library, settingsProblem, refresh, setLibrary };
}
