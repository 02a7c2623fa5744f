// The Settings page's Privacy section: the two statistics switches and the way to what is shared.
import { useState } from "react";
import { errorText } from "../bridge";
import { useI18n } from "../i18n";
import { SettingsRow, SettingsSection, SwitchRow } from "./SettingsSection";
import { openPrivacyPage, usePrivacyPrefs } from "../statistics";

export function PrivacySettings() {
  const { t } = useI18n();
  const { prefs, change } = usePrivacyPrefs();
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  if (!prefs?.available) return null;

  const run = async (choice: { aggregate?: boolean; usage?: boolean }) => {
    setRunning(true);
    setError(null);
    try {
      await change(choice);
    } catch (caught) {
      setError(errorText(caught));
    } finally {
      setRunning(false);
    }
  };

  return (
    <SettingsSection id="privacy" title={t("privacy.settings.title")} error={error}>
      <SwitchRow
        label={t("privacy.settings.aggregate")}
        help={t("privacy.settings.aggregateHelp")}
        checked={prefs.aggregate}
        disabled={running}
        onToggle={(aggregate) => run({ aggregate })}
      />
      <SwitchRow
        label={t("privacy.settings.usage")}
        help={t("privacy.settings.usageHelp")}
        checked={prefs.aggregate && prefs.usage === "granted"}
        disabled={running || !prefs.aggregate}
        onToggle={(usage) => run({ usage })}
      />
      <SettingsRow label="">
        <button type="button" className="text-button" onClick={openPrivacyPage}>
          {t("privacy.whatsShared")}
        </button>
      </SettingsRow>
    </SettingsSection>
  );
}
