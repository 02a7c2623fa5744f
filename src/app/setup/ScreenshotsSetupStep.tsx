// The Screenshots part of the folder set-up: shows the Screenshots folder found or connected before and lets the
// user pick one. A folder picked here is only checked; it is saved together with the Glimbra folder.
import { CheckCircleIcon, DesktopTowerIcon } from "@phosphor-icons/react";
import { useEffect, useId, useRef, useState } from "react";
import { errorText, hasBackEnd } from "../bridge";
import type { CommandArgs } from "../commands";
import { controlAfterWork, focusIfLost, openDialogRestoringFocus } from "../dialogs";
import { useI18n } from "../i18n";
import { AlertLine } from "../pieces";
import { useSession, type FolderInfo, type ScreenshotsSetup } from "../session/SessionProvider";

export interface ScreenshotsSetupStepProps {
  /** The Glimbra folder about to be chosen, which the Screenshots folder must stay apart from. */
  pendingGlimbra: string | null;
  busy: boolean;
  pending: FolderInfo | null;
  setPending: (folder: FolderInfo) => void;
}

export function ScreenshotsSetupStep({ pendingGlimbra, busy, pending, setPending }: ScreenshotsSetupStepProps) {
  const { t } = useI18n();
  const { setupScreenshots, checkSetupScreenshots } = useSession();
  const [answer, setAnswer] = useState<ScreenshotsSetup | null>(null);
  const [checking, setChecking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [checked, setChecked] = useState(0);
  const titleId = useId();
  const mounted = useRef(true);
  const actionsRef = useRef<HTMLDivElement>(null);
  const origin = useRef<Element | null>(null);

  useEffect(() => {
    mounted.current = true;
    setupScreenshots()
      .catch(() => ({ connected: null, detected: null }))
      .then((setup) => {
        if (mounted.current) setAnswer(setup);
      });
    return () => {
      mounted.current = false;
    };
  }, [setupScreenshots]);

  // The buttons are disabled during a check, and "Connect" gives way to "Change…" after it: the focus stays here.
  useEffect(() => {
    if (checked > 0) focusIfLost(controlAfterWork(origin.current, actionsRef.current));
  }, [checked]);

  if (!answer) return null;

  const toConnect = pending ?? answer.connected;
  const shown = toConnect ?? answer.detected;
  const disabled = busy || checking;

  const check = async (folder: string, isDetected: boolean) => {
    origin.current = document.activeElement;
    setChecking(true);
    setError(null);
    const failure = await checkSetupScreenshots(folder, pendingGlimbra);
    if (!mounted.current) return;
    setChecking(false);
    setChecked((count) => count + 1);
    if (failure !== null) {
      setError(failure);
      return;
    }
    const friendlyPath = isDetected && answer.detected ? answer.detected.friendlyPath : folder;
    setPending({ path: folder, friendlyPath });
  };

  const pick = async () => {
    if (!hasBackEnd()) {
      setError(t("onboarding.session.connectNeedsApp"));
      return;
    }
    const start = answer.connected?.path ?? answer.detected?.path;
    const options: CommandArgs<"plugin:dialog|open"> = {
      directory: true,
      multiple: false,
      title: t("onboarding.screenshots.pickerTitle"),
    };
    if (start) options.defaultPath = start;
    let chosen: string | null;
    try {
      chosen = await openDialogRestoringFocus(options);
    } catch (caught) {
      setError(errorText(caught));
      return;
    }
    if (chosen !== null) await check(chosen, false);
  };

  return (
    <section className="setup-screenshots" aria-labelledby={titleId}>
      <DesktopTowerIcon className="setup-screenshots__icon" size={22} aria-hidden="true" />
      <div className="setup-screenshots__body">
        <h2 id={titleId} className="setup-screenshots__title">
          {t("onboarding.screenshots.title")}
        </h2>
        <p className="setup-screenshots__text">{t("onboarding.screenshots.description")}</p>
        <p className="setup-screenshots__small">{t("onboarding.screenshots.snippingTool")}</p>
        <div className="setup-screenshots__row">
          {shown ? (
            <span className="setup-screenshots__path" title={shown.path}>
              {shown.friendlyPath}
            </span>
          ) : (
            <span className="setup-screenshots__path is-missing">{t("onboarding.screenshots.notFound")}</span>
          )}
          {toConnect && (
            <span className="setup-screenshots__connected">
              <CheckCircleIcon size={14} weight="fill" aria-hidden="true" />
              <span>{t("onboarding.screenshots.connected")}</span>
            </span>
          )}
        </div>
        <div ref={actionsRef} className="setup-screenshots__actions">
          {toConnect ? (
            <button type="button" className="text-button" disabled={disabled} onClick={pick}>
              {t("onboarding.screenshots.change")}
            </button>
          ) : answer.detected ? (
            <>
              <button
                type="button"
                className="button"
                disabled={disabled}
                onClick={() => answer.detected && check(answer.detected.path, true)}
              >
                {t("onboarding.screenshots.connect")}
              </button>
              <button type="button" className="text-button" disabled={disabled} onClick={pick}>
                {t("onboarding.screenshots.chooseAnother")}
              </button>
            </>
          ) : (
            <button type="button" className="button" disabled={disabled} onClick={pick}>
              {t("onboarding.screenshots.chooseFolder")}
            </button>
          )}
        </div>
        {error && <AlertLine message={error} />}
      </div>
    </section>
  );
}
