// The folder set-up after the welcome story: the Glimbra folder and the Screenshots folder, with Settings at hand.
import { LockSimpleIcon } from "@phosphor-icons/react";
import { useEffect, useState } from "react";
import { isEditableTarget, isInDialog } from "../frame";
import { useI18n } from "../i18n";
import { PrivacyNoticeLine } from "../privacy";
import type { FolderInfo } from "../session/SessionProvider";
import { SettingsPage } from "../settings";
import { GlimbraFolderStep } from "./GlimbraFolderStep";
import { OnboardingSidebar } from "./OnboardingSidebar";
import { SetupIllustration } from "./SetupIllustration";
import "./setup.css";

/** Ctrl+, by key or character, without Alt, Shift or the Super key, outside fields, selects and dialogs. */
export function isSettingsShortcut(event: KeyboardEvent): boolean {
  const comma = event.code === "Comma" || event.key === ",";
  return (
    comma &&
    event.ctrlKey &&
    !event.altKey &&
    !event.shiftKey &&
    !event.metaKey &&
    !isEditableTarget(event.target) &&
    !isInDialog(event.target)
  );
}

export function FolderSetupScreen() {
  const { t } = useI18n();
  const [settingsShown, setSettingsShown] = useState(false);
  // Kept here, not in the step that Settings replaces for a while, so that a visit to Settings does not lose it.
  const [pendingScreenshots, setPendingScreenshots] = useState<FolderInfo | null>(null);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (isSettingsShortcut(event)) {
        event.preventDefault();
        setSettingsShown(true);
      } else if (event.key === "ArrowLeft" && event.altKey && !event.ctrlKey && !event.shiftKey) {
        event.preventDefault();
        setSettingsShown(false);
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  return (
    <div className="folder-setup">
      <OnboardingSidebar
        settingsShown={settingsShown}
        showSetup={() => setSettingsShown(false)}
        showSettings={() => setSettingsShown(true)}
      />
      <main className="folder-setup__main">
        {settingsShown ? (
          <SettingsPage onClose={() => setSettingsShown(false)} />
        ) : (
          <>
            <div className="folder-setup__scroll">
              <div className="folder-setup__content">
                <GlimbraFolderStep
                  pendingScreenshots={pendingScreenshots}
                  setPendingScreenshots={setPendingScreenshots}
                />
                <SetupIllustration />
              </div>
            </div>
            <footer className="folder-setup__footer">
              <p className="folder-setup__local">
                <LockSimpleIcon size={13} weight="fill" aria-hidden="true" />
                <span>{t("onboarding.setup.footer")}</span>
              </p>
              <PrivacyNoticeLine />
            </footer>
          </>
        )}
      </main>
    </div>
  );
}
