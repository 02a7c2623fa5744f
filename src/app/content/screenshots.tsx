// The Screenshots view's sync status, and the screen shown when its folder can no longer be opened.
import { ArrowsClockwiseIcon, WarningIcon } from "@phosphor-icons/react";
import { useI18n } from "../i18n";
import { useLibraryActions, useScreenshots } from "../library";
import { PillButton, SectionHeader } from "../pieces";
import { ContentWorkspace, EmptyState } from "./bodies";

export function ScreenshotsSyncStatus() {
  const { t } = useI18n();
  const screenshots = useScreenshots();
  const { syncScreenshots } = useLibraryActions();
  const status = screenshots.isSyncing
    ? t("content.sync.syncing")
    : (screenshots.syncResult ?? t("content.sync.autoSync"));
  return (
    <div className="sync-status">
      <span className="sync-status-text" role="status" aria-live="polite">
        {status}
      </span>
      <PillButton
        title={t("content.syncNow")}
        help={t("content.sync.help")}
        icon={ArrowsClockwiseIcon}
        isDisabled={screenshots.isSyncing}
        onClick={() => void syncScreenshots()}
      />
    </div>
  );
}

export interface ScreenshotsReconnectProps {
  title: string;
  path: string;
  reason: string;
  overlaps: boolean;
}

export function ScreenshotsReconnect({ title, path, reason, overlaps }: ScreenshotsReconnectProps) {
  const { t, nativeText } = useI18n();
  const { retryScreenshots, connectScreenshots, disconnectScreenshots } = useLibraryActions();
  return (
    <>
      <SectionHeader
        title={title}
        subtitle={t(overlaps ? "content.reconnect.overlaps" : "content.reconnect.cannotOpen")}
      />
      <div className="content-divider" />
      <ContentWorkspace state="unavailable">
        <EmptyState
          icon={WarningIcon}
          title={t("content.reconnect.title")}
          description={nativeText(reason)}
          detail={
            <>
              <code className="reconnect-path">{path}</code>
              <p className="reconnect-note">{t("content.reconnect.untouched")}</p>
            </>
          }
          actions={[
            { title: t("content.reconnect.tryAgain"), onAction: () => void retryScreenshots() },
            { title: t("content.reconnect.reconnect"), onAction: () => void connectScreenshots() },
            { title: t("content.reconnect.disconnect"), onAction: () => void disconnectScreenshots() },
          ]}
        />
      </ContentWorkspace>
    </>
  );
}
