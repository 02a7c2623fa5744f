// The stored choice between the two grids and the list, and the three buttons that switch it.
import { GridNineIcon, ListBulletsIcon, SquaresFourIcon, type Icon } from "@phosphor-icons/react";
import { useCallback, useState } from "react";
import { useReportViewChange } from "../frame";
import { readLocalValue, useI18n, writeLocalValue } from "../i18n";

export type ViewMode = "grid" | "largeGrid" | "list";

export function readViewMode(key: string): ViewMode {
  const stored = readLocalValue(key);
  return stored === "largeGrid" || stored === "list" ? stored : "grid";
}

/** The mode kept under `key` in local storage, read once when the view mounts; a change is reported. */
export function useViewMode(key = "viewMode"): [ViewMode, (mode: ViewMode) => void] {
  const [mode, setMode] = useState<ViewMode>(() => readViewMode(key));
  const reportViewChange = useReportViewChange();
  const change = useCallback(
    (next: ViewMode) => {
      writeLocalValue(key, next);
      setMode(next);
      reportViewChange("view_mode", next);
    },
    [key, reportViewChange],
  );
  return [mode, change];
}

const MODES: readonly { mode: ViewMode; icon: Icon; help: string }[] = [
  { mode: "largeGrid", icon: SquaresFourIcon, help: "content.viewMode.largeGrid" },
  { mode: "grid", icon: GridNineIcon, help: "content.viewMode.grid" },
  { mode: "list", icon: ListBulletsIcon, help: "content.viewMode.list" },
];

export function ViewModeSwitch({ mode, onChange }: { mode: ViewMode; onChange: (mode: ViewMode) => void }) {
  const { t } = useI18n();
  return (
    <div className="view-mode-switch" role="group" aria-label={t("content.viewMode.group")}>
      {MODES.map(({ mode: option, icon: ModeIcon, help }) => (
        <button
          key={option}
          type="button"
          className="view-mode-button"
          aria-pressed={mode === option}
          aria-label={t(help)}
          title={t(help)}
          onClick={() => onChange(option)}
        >
          <ModeIcon size={15} weight={mode === option ? "fill" : "regular"} aria-hidden="true" />
        </button>
      ))}
    </div>
  );
}
