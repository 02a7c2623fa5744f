// The control row of a capture view: the chips, the time and shape choices, the sort picker; and the stored sort.
import { DesktopIcon, DeviceMobileIcon, SelectionIcon, SparkleIcon, type Icon } from "@phosphor-icons/react";
import { useCallback, useState } from "react";
import { radioGroupKeys } from "../dialogs";
import { useReportViewChange } from "../frame";
import { formatNumber, readLocalValue, useI18n, writeLocalValue } from "../i18n";
import {
  SHAPES,
  SORT_ORDERS,
  TIME_GROUPS,
  shapeLabel,
  sortLabel,
  timeGroupLabel,
  type Shape,
  type SortOrder,
  type TimeGroup,
} from "../library";
import type { ChipModel } from "./captureList";

const SORT_KEY = "sortOrder";

export function readSortOrder(): SortOrder {
  const stored = readLocalValue(SORT_KEY);
  return (SORT_ORDERS as readonly string[]).includes(stored ?? "") ? (stored as SortOrder) : "newest";
}

export function useSortOrder(): [SortOrder, (order: SortOrder) => void] {
  const [order, setOrder] = useState(readSortOrder);
  const reportViewChange = useReportViewChange();
  const change = useCallback(
    (next: SortOrder) => {
      writeLocalValue(SORT_KEY, next);
      setOrder(next);
      reportViewChange("sort", next);
    },
    [reportViewChange],
  );
  return [order, change];
}

const CHIP_ICONS: Readonly<Record<string, Icon>> = {
  all: SparkleIcon,
  desktop: DesktopIcon,
  mobile: DeviceMobileIcon,
  selectedArea: SelectionIcon,
};

export function FilterChip({
  chip,
  isSelected,
  onSelect,
}: {
  chip: ChipModel;
  isSelected: boolean;
  onSelect: () => void;
}) {
  const { tn } = useI18n();
  const ChipIcon = CHIP_ICONS[chip.id];
  return (
    <button
      type="button"
      role="radio"
      className="filter-chip"
      aria-checked={isSelected}
      aria-label={tn("content.chip.accessibility", chip.count, { label: chip.label })}
      tabIndex={isSelected ? 0 : -1}
      data-chip={chip.id}
      onClick={onSelect}
    >
      {ChipIcon && <ChipIcon size={13} weight={isSelected ? "fill" : "regular"} aria-hidden="true" />}
      <span>{chip.label}</span>
      <span className="filter-chip-count">{formatNumber(chip.count)}</span>
    </button>
  );
}

export function ChipGroup({
  chips,
  selected,
  onSelect,
}: {
  chips: readonly ChipModel[];
  selected: string;
  onSelect: (id: string) => void;
}) {
  const { t } = useI18n();
  return (
    <div className="filter-chips" role="radiogroup" aria-label={t("content.filterGroup")} onKeyDown={radioGroupKeys}>
      {chips.map((chip) => (
        <FilterChip key={chip.id} chip={chip} isSelected={chip.id === selected} onSelect={() => onSelect(chip.id)} />
      ))}
    </div>
  );
}

const ANY = "";
// Kept short: a select is as wide as its widest entry, and the choices share one line in a narrow column.
const SEPARATOR = "─────";

function Choice<T extends string>({
  label,
  help,
  anyLabel,
  options,
  labelOf,
  value,
  onChange,
}: {
  label: string;
  help: string;
  anyLabel: string;
  options: readonly T[];
  labelOf: (option: T) => string;
  value: T | null;
  onChange: (value: T | null) => void;
}) {
  return (
    <select
      className="content-select"
      aria-label={label}
      title={help}
      value={value ?? ANY}
      onChange={(event) => onChange(event.target.value === ANY ? null : (event.target.value as T))}
    >
      <option value={ANY}>{anyLabel}</option>
      <option disabled>{SEPARATOR}</option>
      {options.map((option) => (
        <option key={option} value={option}>
          {labelOf(option)}
        </option>
      ))}
    </select>
  );
}

export function TimeChoice({
  value,
  onChange,
}: {
  value: TimeGroup | null;
  onChange: (value: TimeGroup | null) => void;
}) {
  const { t } = useI18n();
  return (
    <Choice
      label={t("content.when.label")}
      help={t("content.when.help")}
      anyLabel={t("content.when.any")}
      options={TIME_GROUPS}
      labelOf={timeGroupLabel}
      value={value}
      onChange={onChange}
    />
  );
}

export function ShapeChoice({ value, onChange }: { value: Shape | null; onChange: (value: Shape | null) => void }) {
  const { t } = useI18n();
  return (
    <Choice
      label={t("content.shape.label")}
      help={t("content.shape.help")}
      anyLabel={t("content.shape.any")}
      options={SHAPES}
      labelOf={shapeLabel}
      value={value}
      onChange={onChange}
    />
  );
}

export function SortPicker({ value, onChange }: { value: SortOrder; onChange: (value: SortOrder) => void }) {
  const { t } = useI18n();
  return (
    <label className="sort-picker">
      <span>{t("content.sort.label")}</span>
      <select className="content-select" value={value} onChange={(event) => onChange(event.target.value as SortOrder)}>
        {SORT_ORDERS.map((order) => (
          <option key={order} value={order}>
            {sortLabel(order)}
          </option>
        ))}
      </select>
    </label>
  );
}
