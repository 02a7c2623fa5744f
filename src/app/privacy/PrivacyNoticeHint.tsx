// The statistics notice as a tip in the library's sidebar, for a user who never saw it during set-up. Once shown it
// stays until dismissed, even though showing it marks the notice as seen.
import { ChartBarIcon } from "@phosphor-icons/react";
import { useEffect, useRef, useState } from "react";
import { useNavigation } from "../frame";
import { useI18n } from "../i18n";
import { SidebarHint } from "../pieces";
import { markNoticeSeen, shouldShowNotice, usePrivacyPrefs } from "../statistics";

const SCROLL_DELAY_MS = 50;

export function PrivacyNoticeHint() {
  const { t } = useI18n();
  const { openSettings } = useNavigation();
  const { prefs, promptClosed } = usePrivacyPrefs();
  const [visible, setVisible] = useState(false);
  const [dismissed, setDismissed] = useState(false);
  const due = shouldShowNotice(prefs, promptClosed);
  const scrollTimer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(scrollTimer.current), []);

  // Once due, the hint stays until dismissed, even when the notice stops being due meanwhile.
  if (due && !visible && !dismissed) setVisible(true);
  useEffect(() => {
    if (visible) markNoticeSeen();
  }, [visible]);

  if (!visible || dismissed) return null;
  const openPrivacySettings = () => {
    openSettings();
    window.clearTimeout(scrollTimer.current);
    scrollTimer.current = window.setTimeout(
      () => document.getElementById("settings-privacy")?.scrollIntoView({ block: "start" }),
      SCROLL_DELAY_MS,
    );
  };
  return (
    <SidebarHint text={t("privacy.notice")} icon={ChartBarIcon} onDismiss={() => setDismissed(true)}>
      <button type="button" className="text-button sidebar-hint-link" onClick={openPrivacySettings}>
        {t("privacy.notice.open")}
      </button>
    </SidebarHint>
  );
}
