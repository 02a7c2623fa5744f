// The dialog that offers an update the background check found, over any screen of the page.
import { useState } from "react";
import { Modal } from "../dialogs";
import { useI18n } from "../i18n";
import { AlertLine } from "../pieces";
import { useUpdate } from "./useUpdate";
import "./update.css";

function ignore(): void {}

export function UpdateOffer() {
  const { t } = useI18n();
  const { info, isOffered, install, remindLater } = useUpdate();
  const [error, setError] = useState<string | null>(null);
  if (!isOffered || !info?.version) return null;
  const installing = info.installing;

  const installNow = async () => {
    setError(null);
    setError(await install());
  };
  return (
    <Modal className="update-offer" labelledBy="update-offer-title" onCancel={installing ? ignore : remindLater}>
      <div className="update-offer__body">
        <h2 id="update-offer-title" className="dialog-title">
          {t("shell.update.title")}
        </h2>
        <p className="dialog-message">
          {installing ? t("shell.update.installing") : t("shell.update.message", { version: info.version })}
        </p>
        {error && <AlertLine message={error} />}
        <div className="dialog-buttons">
          <button type="button" className="dialog-button" data-autofocus="" disabled={installing} onClick={remindLater}>
            {t("shell.update.later")}
          </button>
          <button type="button" className="dialog-button is-primary" disabled={installing} onClick={installNow}>
            {t("shell.update.now")}
          </button>
        </div>
      </div>
    </Modal>
  );
}
