// The smart screens' frame: one tab per section (a single tab stop that arrow keys move, wrapping at the ends) over
// the panel that holds the current section. It stays mounted while the tabs change.
import { useEffect, useRef, type KeyboardEvent, type ReactNode } from "react";
import { hasCommandModifier } from "../dialogs";
import { SMART_SECTIONS, useNavigation, type SmartSection } from "../frame";
import { useI18n } from "../i18n";
import { SectionHeader, SmartPanelContext } from "../pieces";

export interface SmartPanelProps {
  section: SmartSection;
  children: ReactNode;
}

/** The section a key on the tab list moves to; null for keys the list does not take. */
export function smartTabTarget(section: SmartSection, key: string): SmartSection | null {
  const at = SMART_SECTIONS.indexOf(section);
  const last = SMART_SECTIONS.length - 1;
  switch (key) {
    case "ArrowRight":
      return SMART_SECTIONS[at === last ? 0 : at + 1];
    case "ArrowLeft":
      return SMART_SECTIONS[at === 0 ? last : at - 1];
    case "Home":
      return SMART_SECTIONS[0];
    case "End":
      return SMART_SECTIONS[last];
    default:
      return null;
  }
}

const tabId = (section: SmartSection) => `smart-tab-${section}`;

export function SmartPanel({ section, children }: SmartPanelProps) {
  const { t } = useI18n();
  const { navigate } = useNavigation();
  const listRef = useRef<HTMLDivElement>(null);
  const focusAfterMove = useRef(false);

  useEffect(() => {
    const tab = listRef.current?.querySelector<HTMLElement>(`#${tabId(section)}`);
    tab?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
    if (focusAfterMove.current) {
      focusAfterMove.current = false;
      tab?.focus();
    }
  }, [section]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (hasCommandModifier(event)) return;
    const target = smartTabTarget(section, event.key);
    if (!target) return;
    event.preventDefault();
    focusAfterMove.current = true;
    navigate({ kind: "smart", section: target });
  };

  return (
    <div className="smart-panel">
      <SectionHeader title={t("shell.nav.smart")} subtitle="" />
      <div
        ref={listRef}
        className="smart-tabs__list"
        role="tablist"
        aria-label={t("shell.nav.smart")}
        onKeyDown={onKeyDown}
      >
        {SMART_SECTIONS.map((candidate) => {
          const isOn = candidate === section;
          return (
            <button
              key={candidate}
              id={tabId(candidate)}
              type="button"
              role="tab"
              className={isOn ? "smart-tab is-on" : "smart-tab"}
              aria-selected={isOn}
              aria-controls="smart-panel"
              tabIndex={isOn ? 0 : -1}
              onClick={(event) => {
                // WebKit does not focus a clicked button; the arrow keys need the tab focused.
                event.currentTarget.focus();
                navigate({ kind: "smart", section: candidate });
              }}
            >
              {t(`shell.smart.${candidate}`)}
            </button>
          );
        })}
      </div>
      <div id="smart-panel" className="smart-panel__body" role="tabpanel" aria-labelledby={tabId(section)}>
        <SmartPanelContext.Provider value={true}>{children}</SmartPanelContext.Provider>
      </div>
    </div>
  );
}
