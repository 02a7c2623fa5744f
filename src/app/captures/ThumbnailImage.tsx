// A capture's thumbnail: requested only once the card has stayed for a moment, faded in when loaded, and a
// placeholder for online-only files and for addresses that failed.
import { CloudIcon, FileImageIcon, FilePdfIcon } from "@phosphor-icons/react";
import { useEffect, useState } from "react";
import type { ThumbSize } from "../bridge";
import { useI18n } from "../i18n";
import { useLibraryActions, type Capture } from "../library";

export const THUMBNAIL_DELAY_MS = 100;
const FAILED_LIMIT = 20_000;

// Addresses that failed on this visit; a changed file has a new address and is tried again.
const failedAddresses = new Set<string>();

function rememberFailure(address: string): void {
  if (failedAddresses.size >= FAILED_LIMIT) failedAddresses.clear();
  failedAddresses.add(address);
}

export interface ThumbnailImageProps {
  capture: Capture;
  size?: ThumbSize;
}

export function ThumbnailImage({ capture, size = "grid" }: ThumbnailImageProps) {
  const { t } = useI18n();
  const { thumbUrl } = useLibraryActions();
  const address = thumbUrl(capture, size);
  // Armed for one capture: a list row that scrolls on to another capture waits again, while a capture whose file
  // changed shows its new thumbnail at once.
  const [armedFor, setArmedFor] = useState<string | null>(null);
  const [loaded, setLoaded] = useState<string | null>(null);
  const [failed, setFailed] = useState<string | null>(() => (failedAddresses.has(address) ? address : null));
  const isArmed = armedFor === capture.id;

  useEffect(() => {
    if (isArmed) return undefined;
    const timer = window.setTimeout(() => setArmedFor(capture.id), THUMBNAIL_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [capture.id, isArmed]);

  const className = `thumbnail thumbnail-${size}`;
  if (capture.isOffline) {
    return (
      <div className={`${className} is-placeholder`}>
        <CloudIcon size={22} aria-hidden="true" />
        <span>{t("content.thumbnail.onlineOnly")}</span>
      </div>
    );
  }
  if (failed === address || failedAddresses.has(address)) {
    const PlaceholderIcon = capture.format === "pdf" ? FilePdfIcon : FileImageIcon;
    return (
      <div className={`${className} is-placeholder`}>
        <PlaceholderIcon size={22} aria-hidden="true" />
        <span>{t("content.thumbnail.noPreview")}</span>
      </div>
    );
  }
  return (
    <div className={className}>
      {isArmed && (
        <img
          key={address}
          src={address}
          alt=""
          draggable={false}
          decoding="async"
          className={loaded === address ? "is-loaded" : undefined}
          onLoad={() => setLoaded(address)}
          onError={() => {
            rememberFailure(address);
            setFailed(address);
          }}
        />
      )}
    </div>
  );
}
