// The label that follows the pointer during a drag; a polite status, so screen readers hear it change.
import { useI18n } from "../i18n";
import type { DragState } from "./DragProvider";

const OFFSET_PX = 14;

export function DragBadge({ drag }: { drag: DragState }) {
  const { t, tn, formatNumber } = useI18n();
  const count = drag.ids.length;
  const { target, isInvalid } = drag;
  let label: string;
  if (!target) label = tn("content.drag.count", count);
  else if (isInvalid) label = t("content.drag.already", { name: target.name });
  else if (target.kind === "project") label = tn("content.drag.move", count, { name: target.name });
  else label = tn("content.drag.add", count, { name: target.name });
  const className = `drag-badge${target ? (isInvalid ? " is-invalid" : " is-over") : ""}`;
  return (
    <div
      className={className}
      role="status"
      aria-live="polite"
      style={{ left: drag.x + OFFSET_PX, top: drag.y + OFFSET_PX }}
    >
      <span className="drag-badge__count">{formatNumber(count)}</span>
      <span className="drag-badge__label">{label}</span>
    </div>
  );
}
