// The Duplicates section's body: starts a check whenever either library publishes a new scan, then shows the sets
// of identical files forty at a time, adding more as the end of the list scrolls near.
import { CopyIcon } from "@phosphor-icons/react";
import { useCallback, useEffect, useRef, useState } from "react";
import { EmptyState } from "../content";
import { useI18n } from "../i18n";
import { useDuplicates, useLibraryActions, useLibraryIndex, useScreenshots } from "../library";
import { Spinner } from "../pieces";
import { DuplicateGroup } from "./DuplicateGroup";
import { DUPLICATES_PAGE, DUPLICATES_ROOT_MARGIN_PX, duplicatesNote, libraryKey } from "./layout";

export function DuplicatesView() {
  const { t } = useI18n();
  const { duplicates, duplicateGroups } = useDuplicates();
  const { checkDuplicates } = useLibraryActions();
  const { index } = useLibraryIndex();
  const screenshots = useScreenshots();
  const [keepers, setKeepers] = useState<Readonly<Record<string, string>>>({});
  const [shown, setShown] = useState(DUPLICATES_PAGE);
  const sentinelRef = useRef<HTMLDivElement>(null);
  const key = libraryKey(index.revision, screenshots.connection);

  useEffect(() => {
    if (index.hasScanned) void checkDuplicates(false);
  }, [index.hasScanned, key, checkDuplicates]);

  const keep = useCallback((hash: string, id: string) => setKeepers((current) => ({ ...current, [hash]: id })), []);

  const hasMore = duplicateGroups.length > shown;
  // A fresh observer after each page reports at once whether the end is still in range, so a tall window fills up.
  useEffect(() => {
    const sentinel = sentinelRef.current;
    if (!hasMore || !sentinel || typeof IntersectionObserver === "undefined") return undefined;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) setShown((count) => count + DUPLICATES_PAGE);
      },
      { root: sentinel.closest(".content-workspace"), rootMargin: `${DUPLICATES_ROOT_MARGIN_PX}px` },
    );
    observer.observe(sentinel);
    return () => observer.disconnect();
  }, [hasMore, shown]);

  const note = duplicatesNote(duplicates.stats);
  if (duplicateGroups.length === 0) {
    if (duplicates.isChecking || !duplicates.hasChecked) {
      return (
        <div className="body-status" role="status">
          <Spinner />
          <span>{t("containers.duplicates.comparing")}</span>
        </div>
      );
    }
    const message = t("containers.duplicates.noneMessage");
    return (
      <EmptyState
        icon={CopyIcon}
        title={t("containers.duplicates.noneTitle")}
        description={note ? t("containers.duplicates.twoSentences", { first: message, second: note }) : message}
        actions={[{ title: t("containers.duplicates.checkAgain"), onAction: () => void checkDuplicates(true) }]}
      />
    );
  }
  return (
    <div className="duplicates duplicates-view" tabIndex={-1}>
      {note && <p className="duplicates-note">{note}</p>}
      {duplicateGroups.slice(0, shown).map((group) => (
        <DuplicateGroup key={group.hash} group={group} keeperId={keepers[group.hash]} keep={keep} />
      ))}
      {hasMore && <div ref={sentinelRef} className="duplicates__more" aria-hidden="true" />}
    </div>
  );
}
