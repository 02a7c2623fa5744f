// Everything the user can set or check outside the library views: appearance, language, the two folders, the
// library and the disk, the thumbnail cache, onboarding, statistics consent and the program's version and updates.
import { WarningIcon, XIcon } from "@phosphor-icons/react";
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { appVersion, errorText, hasBackEnd, invoke, revealItemInDir } from "../bridge";
import type { CommandArgs } from "../commands";
import {
  controlAfterWork,
  focusIfLost,
  Modal,
  openDialogRestoringFocus,
  radioGroupKeys,
  radioTabIndex,
  useFocusReturn,
} from "../dialogs";
import { LANGUAGES, useI18n, type LanguageChoice } from "../i18n";
import { AlertLine, SectionHeader, Spinner } from "../pieces";
import { useSession } from "../session/SessionProvider";
import { statisticsLanguage, trackEvent } from "../statistics";
import { PREFERENCES, useTheme } from "../theme";
import { updateStatusText, useUpdate } from "../update";
import { folderStatusText, screenshotsSectionModel, type ScreenshotsAction } from "./model";
import { PrivacySettings } from "./PrivacySettings";
import { SettingsActions, SettingsRow, SettingsSection } from "./SettingsSection";
import { useSettingsStatus } from "./useSettingsStatus";
import "./settings.css";

type ActionName = "folder" | "screenshots" | "library" | "storage" | "onboarding" | "updates";
/** A piece of work that answers with an error text, or with nothing when it went well. */
type Work = () => Promise<string | null | void>;

/** The program's platform in the About section. */
const PLATFORM = "Linux";

function ignore(): void {}

/**
 * Focus is somewhere Escape already means something: a text field, a dialog or a menu. A closed list is not: its
 * open popup takes Escape for itself before the page hears of it.
 */
function escapeBelongsElsewhere(target: EventTarget | null): boolean {
  return (
    target instanceof Element &&
    target.closest("input, textarea, dialog, [role='dialog'], [role='alertdialog'], [role='menu'], .menu") !== null
  );
}

export function SettingsPage({ onClose }: { onClose: () => void }) {
  const { t, formatNumber, formatBytes, formatDateTime, choice, setChoice } = useI18n();
  const { preference, setPreference } = useTheme();
  const { chooseFolder, resetOnboarding } = useSession();
  const update = useUpdate();
  const { folder, screenshots, library, settingsProblem, refresh, setLibrary } = useSettingsStatus();
  const [running, setRunning] = useState<ActionName | null>(null);
  const [errors, setErrors] = useState<Partial<Record<ActionName, string>>>({});
  const [version, setVersion] = useState<string | null>(null);
  const [cacheCleared, setCacheCleared] = useState(false);
  const [confirmingReset, setConfirmingReset] = useState(false);
  const themeGroup = useRef<HTMLDivElement>(null);
  // The page takes the focus when it opens; when it closes, the focus goes back to the control that had it, or, once
  // that went with the view Settings replaced, to the view's default target.
  useFocusReturn();
  const closeRef = useRef(onClose);
  useLayoutEffect(() => {
    closeRef.current = onClose;
  });

  useEffect(() => {
    if (hasBackEnd()) {
      appVersion()
        .then((text) => setVersion(typeof text === "string" ? text : null))
        .catch(ignore);
    }
    themeGroup.current?.querySelector<HTMLElement>("[aria-checked='true']")?.focus({ preventScroll: true });
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || escapeBelongsElsewhere(event.target)) return;
      event.preventDefault();
      closeRef.current();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  // Every button is disabled while an action runs; the one that started it gets the focus back afterwards.
  const actionOrigin = useRef<Element | null>(null);
  useEffect(() => {
    if (running === null) focusIfLost(controlAfterWork(actionOrigin.current));
  }, [running]);

  const runAction = useCallback(
    async (name: ActionName, work: Work) => {
      actionOrigin.current = document.activeElement;
      setRunning(name);
      setErrors((shown) => ({ ...shown, [name]: undefined }));
      let failure: string | null = null;
      try {
        failure = (await work()) ?? null;
      } catch (error) {
        failure = errorText(error);
      }
      setRunning(null);
      if (failure) setErrors((shown) => ({ ...shown, [name]: failure }));
      refresh();
    },
    [refresh],
  );

  const blocked = settingsProblem !== null;

  const chooseScreenshots = async (defaultPath: string | null) => {
    const options: CommandArgs<"plugin:dialog|open"> = {
      directory: true,
      multiple: false,
      title: t("shell.settings.pickScreenshots"),
    };
    if (defaultPath) options.defaultPath = defaultPath;
    const path = await openDialogRestoringFocus(options);
    if (path !== null) await invoke("screenshots_connect", { path });
  };
  const screenshotsWork: Record<ScreenshotsAction, Work> = {
    sync: () => invoke("screenshots_sync").then(ignore),
    retry: () => invoke("screenshots_retry").then(ignore),
    disconnect: () => invoke("screenshots_disconnect").then(ignore),
    choose: () =>
      chooseScreenshots(
        screenshots?.status === "notConnected" ? screenshots.suggestedPath : screenshots ? screenshots.path : null,
      ),
  };

  const clearCache = () =>
    runAction("storage", async () => {
      const size = await invoke("thumbnails_clear");
      setLibrary((shown) => ({ ...shown, thumbnailCacheBytes: typeof size === "number" ? size : 0 }));
      setCacheCleared(true);
    });

  const model = screenshotsSectionModel(screenshots, formatNumber);
  const numberOrNotYet = (value: number | null | undefined) =>
    value === null || value === undefined ? t("shell.settings.notYet") : formatNumber(value);
  const bytesOrUnknown = (value: number | null | undefined) =>
    value === null || value === undefined ? t("shell.settings.unknown") : formatBytes(value);
  const updateInfo = update.info;
  const offersInstall = !!updateInfo?.available && !!updateInfo.version;

  let lastScanned: ReactNode;
  if (library?.isScanning) {
    lastScanned = (
      <>
        <Spinner size={12} />
        <span>{t("shell.settings.scanning")}</span>
      </>
    );
  } else {
    lastScanned = library?.lastScannedAt != null ? formatDateTime(library.lastScannedAt) : t("shell.settings.notYet");
  }

  return (
    <div className="settings-page">
      <SectionHeader
        title={t("shell.nav.settings")}
        subtitle=""
        action={
          <button
            type="button"
            className="icon-button"
            title={t("shell.settings.close")}
            aria-label={t("shell.settings.closeLabel")}
            onClick={onClose}
          >
            <XIcon size={16} aria-hidden="true" />
          </button>
        }
      />
      <hr className="settings-divider" />
      <form className="settings-form" onSubmit={(event) => event.preventDefault()}>
        {settingsProblem && (
          <div className="settings-problem">
            <AlertLine message={settingsProblem} icon={WarningIcon} />
          </div>
        )}

        <SettingsSection id="appearance" title={t("shell.settings.appearance")}>
          <SettingsRow label={t("shell.settings.theme")} labelId="settings-theme-label">
            <div
              ref={themeGroup}
              className="segmented"
              role="radiogroup"
              aria-labelledby="settings-theme-label"
              onKeyDown={radioGroupKeys}
            >
              {PREFERENCES.map(({ value, labelKey }, index) => (
                <button
                  key={value}
                  type="button"
                  role="radio"
                  aria-checked={preference === value}
                  className={preference === value ? "segmented__option is-on" : "segmented__option"}
                  tabIndex={radioTabIndex(preference === value, index === 0, true)}
                  onClick={() => setPreference(value)}
                >
                  {t(labelKey)}
                </button>
              ))}
            </div>
          </SettingsRow>
        </SettingsSection>

        <SettingsSection id="language" title={t("shell.settings.language")}>
          <SettingsRow label={t("shell.settings.language")} labelId="settings-language-label">
            <select
              className="settings-select"
              aria-labelledby="settings-language-label"
              value={choice}
              onChange={(event) => {
                const chosen = event.target.value as LanguageChoice;
                setChoice(chosen);
                trackEvent({ name: "setting_changed", props: { key: "language", value: statisticsLanguage(chosen) } });
              }}
            >
              <option value="system">{t("shell.settings.languageSystem")}</option>
              {LANGUAGES.map((language) => (
                <option key={language.code} value={language.code} lang={language.code}>
                  {language.name}
                </option>
              ))}
            </select>
          </SettingsRow>
        </SettingsSection>

        <SettingsSection id="glimbra-folder" title={t("shell.settings.glimbraFolder")} error={errors.folder}>
          <SettingsRow label={t("shell.settings.location")}>
            {folder?.path ? (
              <span className="settings-path">{folder.path}</span>
            ) : (
              <span className="settings-dim">{t("shell.settings.noFolder")}</span>
            )}
          </SettingsRow>
          {folder?.path && (
            <SettingsRow label={t("shell.settings.status")}>{folderStatusText(folder.status)}</SettingsRow>
          )}
          <SettingsActions>
            <button
              type="button"
              className="button"
              disabled={!folder?.path}
              onClick={() => folder?.path && revealItemInDir(folder.path).catch(ignore)}
            >
              {t("shell.settings.showInExplorer")}
            </button>
            <button
              type="button"
              className="button"
              disabled={running !== null || blocked}
              onClick={() => runAction("folder", () => chooseFolder())}
            >
              {t("shell.settings.changeFolder")}
            </button>
          </SettingsActions>
        </SettingsSection>

        <SettingsSection id="screenshots" title={t("shell.nav.screenshots")} error={errors.screenshots}>
          <SettingsRow label={t("shell.settings.status")}>
            <span className={model.statusIsPath ? "settings-path" : undefined}>{model.status}</span>
          </SettingsRow>
          {model.rows.map(([label, value]) => (
            <SettingsRow key={label} label={label}>
              <span className="settings-path">{value}</span>
            </SettingsRow>
          ))}
          <SettingsActions note={model.note}>
            {model.buttons.map(({ label, action, primary }) => (
              <button
                key={label}
                type="button"
                className={primary ? "button is-primary" : "button"}
                disabled={running === "screenshots" || blocked}
                onClick={() => runAction("screenshots", screenshotsWork[action])}
              >
                {label}
              </button>
            ))}
          </SettingsActions>
        </SettingsSection>

        <SettingsSection id="library" title={t("shell.nav.library")} error={errors.library}>
          <SettingsRow label={t("shell.settings.indexedCaptures")}>{numberOrNotYet(library?.captureCount)}</SettingsRow>
          <SettingsRow label={t("shell.nav.projects")}>{numberOrNotYet(library?.projectCount)}</SettingsRow>
          <SettingsRow label={t("shell.settings.lastScanned")}>
            <span className="settings-status" role="status">
              {lastScanned}
            </span>
          </SettingsRow>
          <SettingsActions note={t("shell.settings.autoNote")}>
            <button
              type="button"
              className="button"
              disabled={!library?.isOpen || library.isScanning || running === "library"}
              onClick={() => runAction("library", () => invoke("library_rescan").then(ignore))}
            >
              {t("shell.settings.rescan")}
            </button>
          </SettingsActions>
        </SettingsSection>

        <SettingsSection id="storage-on-this-pc" title={t("shell.settings.storage")} error={errors.storage}>
          <SettingsRow label={t("shell.settings.folderSize")}>{bytesOrUnknown(library?.folderBytes)}</SettingsRow>
          <SettingsRow label={t("shell.settings.freeSpace")}>{bytesOrUnknown(library?.freeBytes)}</SettingsRow>
          <SettingsRow label={t("shell.settings.thumbnailCache")}>
            <span className="settings-cache-size">{formatBytes(library?.thumbnailCacheBytes ?? 0)}</span>
          </SettingsRow>
          <SettingsActions note={t("shell.settings.cacheNote")}>
            <button
              type="button"
              className="button"
              disabled={cacheCleared || running === "storage"}
              onClick={clearCache}
            >
              {t(cacheCleared ? "shell.settings.cleared" : "shell.settings.clearCache")}
            </button>
          </SettingsActions>
        </SettingsSection>

        <SettingsSection id="onboarding" title={t("shell.settings.onboarding")} error={errors.onboarding}>
          <SettingsActions note={t("shell.settings.onboardingNote")}>
            <button type="button" className="button" disabled={blocked} onClick={() => setConfirmingReset(true)}>
              {t("shell.settings.resetOnboarding")}
            </button>
          </SettingsActions>
        </SettingsSection>

        <PrivacySettings />

        <SettingsSection id="about" title={t("shell.settings.about")} error={errors.updates}>
          <SettingsRow label="Glimbra Pro">{version ? t("shell.settings.version", { version }) : ""}</SettingsRow>
          <SettingsRow label={t("shell.settings.platform")}>{PLATFORM}</SettingsRow>
          <SettingsActions note={updateStatusText(updateInfo)}>
            {offersInstall ? (
              <button
                type="button"
                className="button is-primary"
                disabled={running !== null || updateInfo.installing}
                onClick={() => runAction("updates", update.install)}
              >
                {t("shell.update.now")}
              </button>
            ) : (
              <button
                type="button"
                className="button"
                disabled={running !== null || !updateInfo?.enabled}
                onClick={() => runAction("updates", update.check)}
              >
                {t("shell.update.check")}
              </button>
            )}
          </SettingsActions>
        </SettingsSection>
      </form>

      {confirmingReset && (
        <Modal
          className="confirm-dialog"
          labelledBy="reset-onboarding-title"
          onCancel={() => setConfirmingReset(false)}
        >
          <div className="confirm-dialog__body">
            <h2 id="reset-onboarding-title" className="dialog-title">
              {t("shell.settings.resetTitle")}
            </h2>
            <p className="dialog-message">{t("shell.settings.resetMessage")}</p>
            <div className="dialog-buttons">
              <button
                type="button"
                className="dialog-button"
                data-autofocus=""
                onClick={() => setConfirmingReset(false)}
              >
                {t("shell.dialog.cancel")}
              </button>
              <button
                type="button"
                className="dialog-button is-primary"
                onClick={() => {
                  setConfirmingReset(false);
                  void runAction("onboarding", resetOnboarding);
                }}
              >
                {t("shell.settings.resetConfirm")}
              </button>
            </div>
          </div>
        </Modal>
      )}
    </div>
  );
}
