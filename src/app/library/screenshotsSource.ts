// The hub's Screenshots source: the connection with its captures, the sync in progress and its passing result, and
// connecting, syncing and the other commands on the folder.
import { useCallback, useRef, useState, type MutableRefObject } from "react";
import { hasBackEnd, invoke } from "../bridge";
import { openDialogRestoringFocus } from "../dialogs";
import { announceLive, t, tn } from "../i18n";
import type { ScreenshotsConnection } from "./types";

const SYNC_RESULT_MS = 4_000;

export interface ScreenshotsView {
  connection: ScreenshotsConnection;
  isSyncing: boolean;
  syncResult: string | null;
  hasOpened: boolean;
}

export interface ScreenshotsActions {
  connectScreenshots(): Promise<void>;
  retryScreenshots(): Promise<void>;
  disconnectScreenshots(): Promise<void>;
  syncScreenshots(): Promise<void>;
  refreshScreenshots(): Promise<void>;
  revealScreenshots(): Promise<void>;
}

export interface ScreenshotsConcern {
  screenshots: ScreenshotsView;
  applyScreenshots(state: ScreenshotsConnection): void;
  setSyncing(isSyncing: boolean, syncResult?: string | null): void;
  /** Recycled captures leave the source at once. */
  removeCaptures(removed: ReadonlySet<string>): void;
  /** Stops the timer of the passing sync result, when the hub goes away. */
  stop(): void;
  actions: ScreenshotsActions;
}

const INITIAL_SCREENSHOTS: ScreenshotsView = {
  connection: { status: "notConnected", suggestedPath: null },
  isSyncing: false,
  syncResult: null,
  hasOpened: false,
};

function withScreenshotsSource(connection: ScreenshotsConnection): ScreenshotsConnection {
  if (connection.status !== "connected") return connection;
  return { ...connection, captures: connection.captures.map((capture) => ({ ...capture, source: "screenshots" })) };
}

function ignore(): void {}

export function useScreenshotsSource(
  alive: MutableRefObject<boolean>,
  showError: (error: unknown) => void,
): ScreenshotsConcern {
  const [screenshots, setScreenshots] = useState<ScreenshotsView>(INITIAL_SCREENSHOTS);
  const screenshotsRef = useRef(screenshots);
  const syncTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const publish = useCallback((next: ScreenshotsView) => {
    screenshotsRef.current = next;
    setScreenshots(next);
  }, []);

  const applyScreenshots = useCallback(
    (state: ScreenshotsConnection) => {
      if (!alive.current || !state) return;
      const connection = withScreenshotsSource(state);
      const previous = screenshotsRef.current.connection;
      if (previous.status === "connected" && connection.status === "needsReconnect") {
        announceLive(t("content.reconnect.title"));
      }
      publish({ ...screenshotsRef.current, connection, hasOpened: true });
    },
    [alive, publish],
  );

  const setSyncing = useCallback(
    (isSyncing: boolean, syncResult?: string | null) =>
      publish({
        ...screenshotsRef.current,
        isSyncing,
        syncResult: syncResult === undefined ? screenshotsRef.current.syncResult : syncResult,
      }),
    [publish],
  );

  const removeCaptures = useCallback(
    (removed: ReadonlySet<string>) => {
      const connection = screenshotsRef.current.connection;
      if (connection.status === "connected" && connection.captures.some((capture) => removed.has(capture.id))) {
        applyScreenshots({
          ...connection,
          captures: connection.captures.filter((capture) => !removed.has(capture.id)),
        });
      }
    },
    [applyScreenshots],
  );

  const stop = useCallback(() => {
    if (syncTimer.current !== null) clearTimeout(syncTimer.current);
    syncTimer.current = null;
  }, []);

  const command = async (cmd: "screenshots_retry" | "screenshots_disconnect" | "screenshots_reveal") => {
    if (!hasBackEnd()) return;
    try {
      await invoke(cmd);
    } catch (error) {
      showError(error);
    }
  };

  const connectScreenshots = async () => {
    if (!hasBackEnd()) return;
    const connection = screenshotsRef.current.connection;
    const defaultPath = connection.status === "notConnected" ? connection.suggestedPath : connection.path;
    try {
      const path = await openDialogRestoringFocus({
        directory: true,
        multiple: false,
        title: t("content.library.chooseScreenshots"),
        ...(defaultPath ? { defaultPath } : {}),
      });
      if (path === null) return;
      await invoke("screenshots_connect", { path });
    } catch (error) {
      showError(error);
    }
  };

  const syncScreenshots = async () => {
    if (!hasBackEnd() || screenshotsRef.current.isSyncing) return;
    stop();
    setSyncing(true, null);
    try {
      const reply = await invoke("screenshots_sync");
      if (!alive.current) return;
      const added = reply?.added ?? 0;
      setSyncing(false, added === 0 ? t("content.sync.upToDate") : tn("content.sync.found", added));
      syncTimer.current = setTimeout(() => {
        syncTimer.current = null;
        if (alive.current) setSyncing(screenshotsRef.current.isSyncing, null);
      }, SYNC_RESULT_MS);
    } catch (error) {
      if (!alive.current) return;
      setSyncing(false);
      showError(error);
    }
  };

  const actions: ScreenshotsActions = {
    connectScreenshots,
    retryScreenshots: () => command("screenshots_retry"),
    disconnectScreenshots: () => command("screenshots_disconnect"),
    syncScreenshots,
    refreshScreenshots: async () => {
      if (hasBackEnd()) await invoke("screenshots_refresh").catch(ignore);
    },
    revealScreenshots: () => command("screenshots_reveal"),
  };
  return { screenshots, applyScreenshots, setSyncing, removeCaptures, stop, actions };
}
