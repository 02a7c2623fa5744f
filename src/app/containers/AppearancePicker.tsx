// The icon and colour of a project or collection: two radio groups, the icons in the chosen colour.
import { CheckIcon } from "@phosphor-icons/react";
import type { CSSProperties } from "react";
import { APPEARANCE_COLORS, APPEARANCE_ICONS, appearanceColor, appearanceIcon } from "../content";
import { radioGroupKeys, radioTabIndex } from "../dialogs";
import { useI18n } from "../i18n";
import type { Appearance } from "../library";

export interface AppearancePickerProps {
  /** Keeps the ids of two pickers in one page apart ("project", "collection"). */
  idPrefix: string;
  appearance: Appearance;
  onChange: (appearance: Appearance) => void;
}

export function AppearancePicker({ idPrefix, appearance, onChange }: AppearancePickerProps) {
  const { t } = useI18n();
  const iconLabel = `${idPrefix}-icon-label`;
  const colorLabel = `${idPrefix}-color-label`;
  const anyIcon = APPEARANCE_ICONS.includes(appearance.icon);
  const anyColor = (APPEARANCE_COLORS as readonly string[]).includes(appearance.color);
  return (
    <div
      className="appearance-picker"
      style={{ "--container-color": appearanceColor(appearance.color) } as CSSProperties}
    >
      <span id={iconLabel} className="appearance-label">
        {t("containers.picker.icon")}
      </span>
      <div className="appearance-icons" role="radiogroup" aria-labelledby={iconLabel} onKeyDown={radioGroupKeys}>
        {APPEARANCE_ICONS.map((name, index) => {
          const OptionIcon = appearanceIcon(name);
          const checked = appearance.icon === name;
          const label = t(`containers.icon.${name}`);
          return (
            <button
              key={name}
              type="button"
              role="radio"
              className="appearance-icon"
              aria-checked={checked}
              aria-label={label}
              title={label}
              tabIndex={radioTabIndex(checked, index === 0, anyIcon)}
              onClick={() => onChange({ ...appearance, icon: name })}
            >
              <OptionIcon size={19} weight={checked ? "fill" : "regular"} aria-hidden="true" />
            </button>
          );
        })}
      </div>
      <span id={colorLabel} className="appearance-label">
        {t("containers.picker.color")}
      </span>
      <div className="appearance-colors" role="radiogroup" aria-labelledby={colorLabel} onKeyDown={radioGroupKeys}>
        {APPEARANCE_COLORS.map((name, index) => {
          const checked = appearance.color === name;
          const label = t(`containers.color.${name}`);
          return (
            <button
              key={name}
              type="button"
              role="radio"
              className="appearance-color"
              style={{ background: appearanceColor(name) }}
              aria-checked={checked}
              aria-label={label}
              title={label}
              tabIndex={radioTabIndex(checked, index === 0, anyColor)}
              onClick={() => onChange({ ...appearance, color: name })}
            >
              {checked && <CheckIcon size={12} weight="bold" aria-hidden="true" />}
            </button>
          );
        })}
      </div>
    </div>
  );
}
