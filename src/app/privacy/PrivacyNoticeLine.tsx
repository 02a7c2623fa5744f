// The statistics notice at the foot of the folder set-up; showing it counts as the notice being seen.
import { useEffect } from "react";
import { useI18n } from "../i18n";
import { markNoticeSeen, usePrivacyPrefs } from "../statistics";

export function PrivacyNoticeLine() {
  const { t } = useI18n();
  const { prefs } = usePrivacyPrefs();
  const shown = prefs?.available === true;
  useEffect(() => {
    if (shown) markNoticeSeen();
  }, [shown]);
  return shown ? <p className="privacy-notice-line">{t("privacy.notice")}</p> : null;
}
