// The one question whether to share usage statistics, asked in the library when the back end wants it asked.
import { useState } from "react";
import { Modal } from "../dialogs";
import { useI18n } from "../i18n";
import { openPrivacyPage, shouldAskUsage, usePrivacyPrefs } from "../statistics";

export function StatisticsPrompt() {
  const { t } = useI18n();
  const { prefs, promptClosed, change, closePrompt } = usePrivacyPrefs();
  const [answered, setAnswered] = useState(false);
  if (answered || !shouldAskUsage(prefs, promptClosed)) return null;

  const answer = (usage: boolean) => {
    setAnswered(true);
    change({ usage })
      .catch(() => {})
      .finally(closePrompt);
  };
  return (
    <Modal className="statistics-prompt" labelledBy="statistics-prompt-title" onCancel={closePrompt}>
      <div className="statistics-prompt__body">
        <h2 id="statistics-prompt-title" className="dialog-title" tabIndex={-1} data-autofocus="">
          {t("privacy.prompt.title")}
        </h2>
        <p className="dialog-message">{t("privacy.prompt.message")}</p>
        <p className="statistics-prompt__optional">
          <span>{t("privacy.prompt.optional")}</span>{" "}
          <button type="button" className="text-button" onClick={openPrivacyPage}>
            {t("privacy.whatsShared")}
          </button>
        </p>
        <div className="dialog-buttons">
          <button type="button" className="dialog-button" onClick={() => answer(false)}>
            {t("privacy.prompt.notNow")}
          </button>
          <button type="button" className="dialog-button is-primary" onClick={() => answer(true)}>
            {t("privacy.prompt.share")}
          </button>
        </div>
      </div>
    </Modal>
  );
}
