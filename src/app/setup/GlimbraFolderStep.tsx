// The folder set-up's main step: finds the folder the browser extension saves into, offers it or lets the user pick
// one, and carries the Screenshots choice along until the Glimbra folder is confirmed.
import {
  ArrowClockwiseIcon,
  ArrowRightIcon,
  CheckCircleIcon,
  FolderSimpleDashedIcon,
  FolderSimpleIcon,
} from "@phosphor-icons/react";
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../bridge";
import { controlAfterWork, focusIfLost } from "../dialogs";
import { useI18n } from "../i18n";
import { AlertLine, Spinner } from "../pieces";
import { userFolderNames } from "../session";
import { useSession, type FolderInfo } from "../session/SessionProvider";
import { ScreenshotsSetupStep } from "./ScreenshotsSetupStep";

export interface GlimbraFolderStepProps {
  /** The Screenshots folder chosen on this screen, saved together with the Glimbra folder. */
  pendingScreenshots: FolderInfo | null;
  setPendingScreenshots: (folder: FolderInfo) => void;
}

export function GlimbraFolderStep({ pendingScreenshots, setPendingScreenshots }: GlimbraFolderStepProps) {
  const { t } = useI18n();
  const { detectFolder, adoptFolder, chooseFolder, systemFolderNames } = useSession();
  const { downloads } = userFolderNames(systemFolderNames);
  const [detected, setDetected] = useState<FolderInfo | null>(null);
  const [detecting, setDetecting] = useState(true);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [scan, setScan] = useState(0);
  const [settled, setSettled] = useState(0);
  const actionsRef = useRef<HTMLDivElement>(null);
  const origin = useRef<Element | null>(null);
  const mounted = useRef(true);

  const detect = useCallback(async () => {
    const found = await detectFolder().catch(() => null);
    if (!mounted.current) return;
    setDetected(found);
    setDetecting(false);
  }, [detectFolder]);

  useEffect(() => {
    mounted.current = true;
    void detect();
    return () => {
      mounted.current = false;
    };
  }, [detect]);

  useEffect(() => {
    if (!detecting) actionsRef.current?.querySelector<HTMLButtonElement>("button:not(:disabled)")?.focus();
  }, [detecting]);

  const run = async (work: () => Promise<string | null>) => {
    origin.current = document.activeElement;
    setBusy(true);
    setError(null);
    let failure: string | null;
    try {
      failure = await work();
    } catch (caught) {
      failure = errorText(caught);
    }
    if (!mounted.current) return;
    setBusy(false);
    setError(failure);
    setSettled((count) => count + 1);
  };

  // The action buttons are disabled while one runs; when it did not lead on, the focus goes back to them.
  useEffect(() => {
    if (settled > 0) focusIfLost(controlAfterWork(origin.current, actionsRef.current));
  }, [settled]);

  const options = { fromSetup: true, screenshots: pendingScreenshots?.path ?? null };
  const scanAgain = () => {
    setScan((count) => count + 1);
    setDetecting(true);
    setError(null);
    void detect();
  };

  return (
    <div className="setup-intro">
      <p className="setup-eyebrow">{t("onboarding.setup.eyebrow")}</p>
      <h1 className="setup-title">{t(detected ? "onboarding.setup.titleFound" : "onboarding.setup.titleChoose")}</h1>
      <p className="setup-message">
        {t(detected ? "onboarding.setup.messageFound" : "onboarding.setup.messageChoose", { downloads })}
      </p>

      {detecting ? (
        <p className="setup-detecting" role="status">
          <Spinner />
          <span>{t("onboarding.setup.detecting")}</span>
        </p>
      ) : detected ? (
        <div className="folder-card is-found">
          <FolderSimpleIcon className="folder-card__icon" size={22} weight="fill" aria-hidden="true" />
          <span className="folder-card__path" title={detected.path}>
            {detected.friendlyPath}
          </span>
          <span className="folder-card__found">
            <CheckCircleIcon size={16} weight="fill" aria-hidden="true" />
            <span>{t("onboarding.setup.found")}</span>
          </span>
        </div>
      ) : (
        <div className="folder-card">
          <FolderSimpleDashedIcon className="folder-card__icon" size={22} aria-hidden="true" />
          <span className="folder-card__path">{t("onboarding.setup.notFound", { downloads })}</span>
        </div>
      )}

      <div ref={actionsRef} className="setup-actions">
        {detected ? (
          <>
            <button
              type="button"
              className="button is-primary is-large"
              disabled={busy}
              onClick={() => run(() => adoptFolder(detected.path, { ...options, detected: true }))}
            >
              <span>{t("onboarding.setup.start")}</span>
              <ArrowRightIcon size={15} weight="bold" aria-hidden="true" />
            </button>
            <button
              type="button"
              className="button is-large"
              disabled={busy}
              onClick={() => run(() => chooseFolder(options))}
            >
              {t("onboarding.setup.chooseAnother")}
            </button>
          </>
        ) : (
          <button
            type="button"
            className="button is-primary is-large"
            disabled={busy || detecting}
            onClick={() => run(() => chooseFolder(options))}
          >
            {t("onboarding.setup.chooseGlimbraFolder")}
          </button>
        )}
      </div>
      {error && <AlertLine message={error} />}

      <ScreenshotsSetupStep
        key={scan}
        pendingGlimbra={detected?.path ?? null}
        busy={busy}
        pending={pendingScreenshots}
        setPending={setPendingScreenshots}
      />

      <p className="setup-later">{t("onboarding.setup.changeLater")}</p>
      <button type="button" className="text-button setup-scan" disabled={detecting} onClick={scanAgain}>
        <ArrowClockwiseIcon size={14} aria-hidden="true" />
        <span>{t("onboarding.setup.scanAgain")}</span>
      </button>
    </div>
  );
}
