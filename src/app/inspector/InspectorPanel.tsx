// The right-hand column: the one selected capture, a summary of several, or an invitation to select one.
import { ImageIcon } from "@phosphor-icons/react";
import { useLayoutEffect, useRef } from "react";
import { useI18n } from "../i18n";
import { useSelectedCapture, useSelection } from "../library";
import { CaptureDetails } from "./CaptureDetails";
import { SelectionSummary } from "./SelectionSummary";

function NothingSelected() {
  const { t } = useI18n();
  return (
    <div className="inspector-empty">
      <ImageIcon size={40} weight="light" aria-hidden="true" />
      <h2 className="inspector-empty-title">{t("inspector.empty.title")}</h2>
      <p className="inspector-empty-text">{t("inspector.empty.description")}</p>
    </div>
  );
}

export function InspectorPanel() {
  const { t } = useI18n();
  const { selection } = useSelection();
  const inspected = useSelectedCapture();
  const ref = useRef<HTMLElement>(null);
  const inspectedId = inspected?.capture.id ?? null;
  useLayoutEffect(() => {
    if (ref.current) ref.current.scrollTop = 0;
  }, [inspectedId]);

  let body;
  if (selection.ids.size > 1) body = <SelectionSummary />;
  else if (inspected)
    body = <CaptureDetails key={inspected.capture.id} capture={inspected.capture} metadata={inspected.metadata} />;
  else body = <NothingSelected />;
  return (
    <aside ref={ref} className="inspector" aria-label={t("inspector.label")}>
      {body}
    </aside>
  );
}
