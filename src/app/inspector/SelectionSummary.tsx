// Several captures selected: a stack of the first three, their count and size, their collections.
import { useMemo } from "react";
import { useI18n } from "../i18n";
import { emptySelection, useLibraryActions, useLibraryIndex, useSelection, type Capture } from "../library";
import { CollectionMembership } from "./CollectionMembership";

const STACK = 3;

function StackCard({ capture, place }: { capture: Capture; place: number }) {
  const { thumbUrl } = useLibraryActions();
  return (
    <div
      className="stack-card"
      style={{
        transform: `translate(${-12 * place}px, ${6 * place}px) rotate(${-5 * place}deg)`,
        zIndex: STACK - place,
      }}
    >
      {!capture.isOffline && <img src={thumbUrl(capture, "grid")} alt="" draggable={false} />}
    </div>
  );
}

export function SelectionSummary() {
  const { t, tn, formatBytes } = useI18n();
  const { allCaptures } = useLibraryIndex();
  const { selection } = useSelection();
  const { setSelection } = useLibraryActions();
  const selected = useMemo(
    () => allCaptures.filter((capture) => selection.ids.has(capture.id)),
    [allCaptures, selection],
  );
  const ids = useMemo(() => selected.map((capture) => capture.id), [selected]);
  const totalBytes = selected.reduce((sum, capture) => sum + capture.fileSize, 0);
  return (
    <div className="selection-summary">
      <div className="stack">
        {selected.slice(0, STACK).map((capture, place) => (
          <StackCard key={capture.id} capture={capture} place={place} />
        ))}
      </div>
      <h2 className="inspector-title">{tn("inspector.multi.title", selected.length)}</h2>
      <p className="inspector-subtitle">{formatBytes(totalBytes)}</p>
      <CollectionMembership ids={ids} />
      <button type="button" className="inspector-button" onClick={() => setSelection(emptySelection)}>
        {t("inspector.clearSelection")}
      </button>
    </div>
  );
}
