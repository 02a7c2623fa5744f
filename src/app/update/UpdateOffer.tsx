// The dialog that offers an update the background check found, over any screen of the page.
import { useEffect, useRef, useState } from "react";
import { focusIfLost, Modal } from "../dialogs";
import { useI18n } from "../i18n";
import { AlertLine } from "../pieces";
import { useUpdate } from "./useUpdate";
import "./update.css";

function ignore(): void {}

export function UpdateOffer() {
  const { t } = useI18n();
  const { info, isOffered, install, remindLater } = useUpdate();
  const [error, setError] = useState<string | null>(null);
  const nowRef = useRef<HTMLButtonElement>(null);
  const installing = info?.installing ?? false;
  // The buttons are disabled while the update installs; after a failure the focus goes back to Update Now.
  useEffect(() => {
    if (!installing) focusIfLost(nowRef.current);
  }, [installing, error]);
  if (!isOffered || !info?.version) return null;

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
          <button
            ref={nowRef}
            type="button"
            className="dialog-button is-primary"
            disabled={installing}
            onClick={installNow}
          >
            {t("shell.update.now")}
          </button>
        </div>
      </div>
    </Modal>
  );
}
