// Explains why the start cannot go on, the Glimbra folder or the settings file being out of reach, and offers to
// try again or, for the folder, to choose it again.
import { FolderSimpleDashedIcon } from "@phosphor-icons/react";
import { useEffect, useRef, useState } from "react";
import { errorText } from "../bridge";
import { useI18n } from "../i18n";
import { AlertLine } from "../pieces";
import { folderUnavailableText } from "../session/launchState";
import { useSession } from "../session/SessionProvider";
import "./setup.css";

export interface FolderUnavailableScreenProps {
  path: string | null;
  /** The sentence that says why. */
  reason: string;
  /** The settings file cannot be read: trying again is all there is to do. */
  settingsMode?: boolean;
}

export function FolderUnavailableScreen({ path, reason, settingsMode = false }: FolderUnavailableScreenProps) {
  const { t, nativeText } = useI18n();
  const { phase, retryFolder, chooseFolder } = useSession();
  const [error, setError] = useState<string | null>(null);
  const reconnectRef = useRef<HTMLButtonElement>(null);
  const tryAgainRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    (settingsMode ? tryAgainRef : reconnectRef).current?.focus();
  }, [settingsMode]);

  const description =
    !settingsMode && phase.kind === "folderUnavailable" && phase.path !== null
      ? folderUnavailableText(phase.status, phase.path)
      : nativeText(reason);

  const reconnect = async () => {
    setError(null);
    try {
      setError(await chooseFolder());
    } catch (caught) {
      setError(errorText(caught));
    }
  };

  return (
    <main className="folder-unavailable">
      <FolderSimpleDashedIcon className="folder-unavailable__icon" size={40} weight="light" aria-hidden="true" />
      <h1 className="folder-unavailable__title">
        {t(settingsMode ? "onboarding.unavailable.settingsTitle" : "onboarding.unavailable.folderTitle")}
      </h1>
      <p className="folder-unavailable__text">{description}</p>
      {path && <p className="folder-unavailable__path">{path}</p>}
      <div className="folder-unavailable__buttons">
        <button
          ref={tryAgainRef}
          type="button"
          className={settingsMode ? "button is-primary is-large" : "button is-large"}
          onClick={retryFolder}
        >
          {t("onboarding.unavailable.tryAgain")}
        </button>
        {!settingsMode && (
          <button ref={reconnectRef} type="button" className="button is-primary is-large" onClick={reconnect}>
            {t("onboarding.unavailable.reconnect")}
          </button>
        )}
      </div>
      {error && <AlertLine message={error} />}
    </main>
  );
}
