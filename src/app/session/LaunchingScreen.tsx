// The screen while the start is being worked out: empty at first, with a line of text once it takes a while.
import { useEffect, useState } from "react";
import { useI18n } from "../i18n";
import { Spinner } from "../pieces";
import "./session.css";

const TEXT_DELAY_MS = 700;

export function LaunchingScreen() {
  const { t } = useI18n();
  const [slow, setSlow] = useState(false);
  useEffect(() => {
    const timer = window.setTimeout(() => setSlow(true), TEXT_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, []);
  return (
    <div className="launching" aria-busy="true">
      {slow && (
        <p className="indexing-state" role="status">
          <Spinner />
          <span>{t("shell.window.opening")}</span>
        </p>
      )}
    </div>
  );
}
