// The foot of the sidebar: how many captures are indexed, how much they take and how much space is left.
import { HardDriveIcon } from "@phosphor-icons/react";
import { formatBytes, useI18n } from "../i18n";
import type { IndexState } from "../library";

export function StorageSummary({ index }: { index: IndexState }) {
  const { t, tn } = useI18n();
  const isBusy = index.isScanning || !index.hasScanned;
  return (
    <div className="storage-summary">
      {isBusy ? (
        <span className="spinner storage-spinner" role="status" aria-label={t("shell.settings.scanning")} />
      ) : (
        <HardDriveIcon className="storage-icon" size={18} aria-hidden="true" />
      )}
      <div className="storage-text">
        {index.hasScanned ? (
          <>
            <p className="storage-title">{tn("shell.storage.indexed", index.captures.length)}</p>
            {index.folderBytes !== null && (
              <p className="storage-line">{t("shell.storage.inGlimbra", { size: formatBytes(index.folderBytes) })}</p>
            )}
            {index.freeBytes !== null && (
              <p className="storage-line">{t("shell.storage.freeOnPc", { size: formatBytes(index.freeBytes) })}</p>
            )}
          </>
        ) : (
          <p className="storage-title">{t("shell.storage.nothingIndexed")}</p>
        )}
      </div>
    </div>
  );
}
