// Where the start stands and what the onboarding and folder screens can do: asks the back end once at start,
// derives the phase and offers the operations that move it on.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { errorText, hasBackEnd, invoke, listen, revealItemInDir } from "../bridge";
import type { CommandArgs } from "../commands";
import { openDialogRestoringFocus } from "../dialogs";
import { announceLive, t } from "../i18n";
import { trackEvent } from "../statistics";
import { defaultLaunchState, phaseFromLaunchState, readLaunchState, type LaunchState, type Phase } from "./launchState";
import { NO_SYSTEM_FOLDER_NAMES, readSystemFolderNames, type SystemFolderNames } from "./userFolders";

/** A folder with the form the page shows: inside the home folder relative to it, parts joined with " / ". */
export interface FolderInfo {
  path: string;
  friendlyPath: string;
}

export interface ScreenshotsSetup {
  connected: FolderInfo | null;
  detected: FolderInfo | null;
}

export interface FolderOptions {
  /** Chosen on the folder set-up screen. */
  fromSetup?: boolean;
  /** A Screenshots folder chosen during set-up, saved together with the Glimbra folder. */
  screenshots?: string | null;
  /** The folder is the one set-up found. */
  detected?: boolean;
}

export interface Session {
  phase: Phase;
  /** The page of the welcome story: 0, 1 or 2. */
  storyStep: number;
  /** The system's names of the user's folders, which the onboarding screens name; asked before they show. */
  systemFolderNames: SystemFolderNames;
  advanceStory: () => void;
  regressStory: () => void;
  skipStory: () => void;
  detectFolder: () => Promise<FolderInfo | null>;
  /** The error text, or null when a folder was adopted or the picker was cancelled. */
  chooseFolder: (options?: Omit<FolderOptions, "detected">) => Promise<string | null>;
  /** The error text, or null once the folder is the Glimbra folder. */
  adoptFolder: (path: string, options?: FolderOptions) => Promise<string | null>;
  setupScreenshots: () => Promise<ScreenshotsSetup>;
  /** The error text, or null when the folder may be used. */
  checkSetupScreenshots: (path: string, pendingGlimbra: string | null) => Promise<string | null>;
  retryFolder: () => void;
  revealGlimbraFolder: () => void;
  resetOnboarding: () => Promise<void>;
}

const STORY_PAGES = 3;
// Settings that cannot be read are read again this often, as the back end retries its unreadable stores.
export const SETTINGS_RETRY_MS = 3_000;
const SessionContext = createContext<Session | null>(null);

function ignore(): void {}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function readFolderInfo(value: unknown): FolderInfo | null {
  if (!isRecord(value) || typeof value.path !== "string") return null;
  return { path: value.path, friendlyPath: typeof value.friendlyPath === "string" ? value.friendlyPath : value.path };
}

function showsOnboarding(state: LaunchState): boolean {
  const kind = phaseFromLaunchState(state).kind;
  return kind === "story" || kind === "folderSetup";
}

function reportStep(step: string): void {
  trackEvent({ name: "onboarding_progressed", props: { step } });
}

export function SessionProvider({ children }: { children: ReactNode }) {
  const [phase, setPhase] = useState<Phase>({ kind: "launching" });
  const [storyStep, setStoryStep] = useState(0);
  const [systemFolderNames, setSystemFolderNames] = useState<SystemFolderNames>(NO_SYSTEM_FOLDER_NAMES);
  // Read synchronously by the operations, which act on the state of the moment.
  const current = useRef({ phase: phase as Phase, storyStep: 0 });
  const rememberedFolder = useRef<string | null>(null);
  const lastLaunch = useRef<LaunchState>(defaultLaunchState);
  // Each launch has a number; the answer of one overtaken by a later launch is dropped.
  const launchNumber = useRef(0);
  const completing = useRef(false);

  const showPhase = useCallback((next: Phase) => {
    current.current.phase = next;
    setPhase(next);
  }, []);

  const showStep = useCallback((step: number) => {
    current.current.storyStep = step;
    setStoryStep(step);
  }, []);

  const apply = useCallback(
    (state: LaunchState) => {
      lastLaunch.current = state;
      const next = phaseFromLaunchState(state);
      showPhase(next);
      if (next.kind === "folderUnavailable") announceLive(t("onboarding.unavailable.folderTitle"));
    },
    [showPhase],
  );

  // Asked once, before an onboarding screen first shows, so it opens with the names it keeps.
  const folderNamesAsked = useRef(false);
  const askFolderNames = useCallback(async (state: LaunchState) => {
    if (folderNamesAsked.current || !hasBackEnd() || !showsOnboarding(state)) return;
    folderNamesAsked.current = true;
    const answer = await invoke("user_folder_names").catch(() => null);
    setSystemFolderNames(readSystemFolderNames(answer));
  }, []);

  const launch = useCallback(async () => {
    const number = ++launchNumber.current;
    if (!hasBackEnd()) {
      apply(defaultLaunchState);
      return;
    }
    try {
      const state = readLaunchState(await invoke("launch_state"));
      await askFolderNames(state);
      if (number !== launchNumber.current) return;
      rememberedFolder.current = state.settings.glimbraFolder;
      apply(state);
    } catch (error) {
      if (number === launchNumber.current) showPhase({ kind: "settingsUnavailable", reason: errorText(error) });
    }
  }, [apply, askFolderNames, showPhase]);

  useEffect(() => {
    // Without a back end the launch state is known at once and applied in the same pass.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    void launch();
    return () => {
      launchNumber.current += 1;
    };
  }, [launch]);

  // A volume mounted again can bring the Glimbra folder back: the back end says so, and the start is looked at again.
  useEffect(() => {
    if (phase.kind !== "folderUnavailable") return;
    return listen("library-available", () => void launch());
  }, [phase.kind, launch]);

  // The settings problem tells the user that Glimbra Pro keeps trying: each failed read shows a new phase,
  // which arms the next try, until the settings read or the user moves on.
  useEffect(() => {
    if (phase.kind !== "settingsUnavailable") return;
    const timer = window.setTimeout(() => void launch(), SETTINGS_RETRY_MS);
    return () => window.clearTimeout(timer);
  }, [phase, launch]);

  const completeStory = useCallback(async () => {
    if (completing.current) return;
    completing.current = true;
    try {
      if (hasBackEnd()) await invoke("complete_product_onboarding").catch(ignore);
      apply({ ...lastLaunch.current, productOnboardingSeen: true });
    } finally {
      completing.current = false;
    }
  }, [apply]);

  const advanceStory = useCallback(() => {
    if (current.current.phase.kind !== "story" || completing.current) return;
    const next = current.current.storyStep + 1;
    if (next < STORY_PAGES) {
      reportStep("story_next");
      showStep(next);
    } else {
      reportStep("story_finished");
      void completeStory();
    }
  }, [completeStory, showStep]);

  const regressStory = useCallback(() => {
    const step = current.current.storyStep;
    if (step > 0) reportStep("story_back");
    showStep(Math.max(0, step - 1));
  }, [showStep]);

  const skipStory = useCallback(() => {
    if (current.current.phase.kind !== "story" || completing.current) return;
    reportStep("story_skipped");
    void completeStory();
  }, [completeStory]);

  const detectFolder = useCallback(async () => {
    if (!hasBackEnd()) return null;
    return readFolderInfo(await invoke("detect_glimbra_folder"));
  }, []);

  const adoptFolder = useCallback(
    async (path: string, options: FolderOptions = {}) => {
      const fromSetup = options.fromSetup ?? false;
      const screenshots = options.screenshots ?? null;
      try {
        await invoke("choose_glimbra_folder", { path, fromSetup, screenshots });
      } catch (error) {
        return errorText(error);
      }
      if (fromSetup) {
        reportStep(options.detected ? "folder_detected_used" : "folder_chosen");
        reportStep(screenshots !== null ? "screenshots_connected" : "screenshots_skipped");
      }
      rememberedFolder.current = path;
      apply({
        ...lastLaunch.current,
        settings: { glimbraFolder: path, folderSetupCompleted: true },
        folderStatus: "available",
      });
      return null;
    },
    [apply],
  );

  const chooseFolder = useCallback(
    async (options: Omit<FolderOptions, "detected"> = {}) => {
      if (!hasBackEnd()) return t("onboarding.session.chooseNeedsApp");
      const start =
        rememberedFolder.current ??
        (await detectFolder().catch(() => null))?.path ??
        (await invoke("downloads_folder").catch(() => null));
      const picker: CommandArgs<"plugin:dialog|open"> = {
        directory: true,
        multiple: false,
        title: t("onboarding.session.pickerTitle"),
      };
      if (typeof start === "string" && start !== "") picker.defaultPath = start;
      const chosen = await openDialogRestoringFocus(picker);
      return chosen === null ? null : adoptFolder(chosen, options);
    },
    [adoptFolder, detectFolder],
  );

  const setupScreenshots = useCallback(async (): Promise<ScreenshotsSetup> => {
    if (!hasBackEnd()) return { connected: null, detected: null };
    const answer = await invoke("setup_screenshots");
    const record = isRecord(answer) ? answer : {};
    return { connected: readFolderInfo(record.connected), detected: readFolderInfo(record.detected) };
  }, []);

  const checkSetupScreenshots = useCallback(async (path: string, pendingGlimbra: string | null) => {
    if (!hasBackEnd()) return t("onboarding.session.connectNeedsApp");
    try {
      await invoke("screenshots_check", { path, pendingGlimbra });
      return null;
    } catch (error) {
      return errorText(error);
    }
  }, []);

  const retryFolder = useCallback(() => {
    if (!hasBackEnd()) {
      apply(defaultLaunchState);
      return;
    }
    showPhase({ kind: "launching" });
    void launch();
  }, [apply, launch, showPhase]);

  const revealGlimbraFolder = useCallback(() => {
    const shown = current.current.phase;
    if (shown.kind !== "library" || !hasBackEnd()) return;
    revealItemInDir(shown.folder).catch(ignore);
  }, []);

  const resetOnboarding = useCallback(async () => {
    if (hasBackEnd()) await invoke("reset_onboarding");
    reportStep("onboarding_reset");
    rememberedFolder.current = null;
    await askFolderNames(defaultLaunchState);
    showStep(0);
    apply(defaultLaunchState);
  }, [apply, askFolderNames, showStep]);

  const value = useMemo<Session>(
    () => ({
      phase,
      storyStep,
      systemFolderNames,
      advanceStory,
      regressStory,
      skipStory,
      detectFolder,
      chooseFolder,
      adoptFolder,
      setupScreenshots,
      checkSetupScreenshots,
      retryFolder,
      revealGlimbraFolder,
      resetOnboarding,
    }),
    [
      phase,
      storyStep,
      systemFolderNames,
      advanceStory,
      regressStory,
      skipStory,
      detectFolder,
      chooseFolder,
      adoptFolder,
      setupScreenshots,
      checkSetupScreenshots,
      retryFolder,
      revealGlimbraFolder,
      resetOnboarding,
    ],
  );
  return <SessionContext.Provider value={value}>{children}</SessionContext.Provider>;
}

export function useSession(): Session {
  const value = useContext(SessionContext);
  if (!value) throw new Error("useSession must be used inside SessionProvider");
  return value;
}
