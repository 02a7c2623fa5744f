// The head of every view: back link for detail views, the title, a one-line subtitle that hides rather than clips
// (and then takes no line), and an action on the right.
import { CaretLeftIcon, type Icon } from "@phosphor-icons/react";
import {
  createContext,
  useContext,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type ReactNode,
} from "react";
import { useI18n } from "../i18n";

export interface SectionContainer {
  icon: Icon;
  /** The container's colour. */
  accent: string;
  onBack: () => void;
  /** The overview the back link returns to. */
  overviewTitle: string;
}

export interface SectionHeaderProps {
  title: string;
  subtitle: string;
  container?: SectionContainer;
  action?: ReactNode;
}

/** Set by the smart panel around its sections, whose tabs already show the section names. */
export const SmartPanelContext = createContext(false);

const FIT_SLACK_PX = 1;

/**
 * Hides the subtitle whenever its text is wider than its box; measured after every change of the text and of either
 * width (a font that arrives late widens the text alone).
 */
function useFits(text: string) {
  const boxRef = useRef<HTMLParagraphElement>(null);
  const textRef = useRef<HTMLSpanElement>(null);
  const [fits, setFits] = useState(true);
  useLayoutEffect(() => {
    const box = boxRef.current;
    const inner = textRef.current;
    if (!box || !inner) return undefined;
    const measure = () =>
      setFits(inner.getBoundingClientRect().width <= box.getBoundingClientRect().width + FIT_SLACK_PX);
    measure();
    if (typeof ResizeObserver === "undefined") return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(box);
    observer.observe(inner);
    return () => observer.disconnect();
  }, [text]);
  return { boxRef, textRef, fits };
}

export function SectionHeader({ title, subtitle, container, action }: SectionHeaderProps) {
  const { t } = useI18n();
  const embedded = useContext(SmartPanelContext);
  const { boxRef, textRef, fits } = useFits(subtitle);
  const ContainerIcon = container?.icon;
  const style = container ? ({ "--container-color": container.accent } as CSSProperties) : undefined;
  const classes = ["section-header"];
  if (container) classes.push("has-container");
  if (embedded) classes.push("section-header--embedded");
  // An embedded header shows only its subtitle and action; without either it gives its room to the results.
  if (embedded && !action && (subtitle === "" || !fits)) classes.push("is-bare");
  return (
    <header className={classes.join(" ")} style={style}>
      {ContainerIcon && (
        <span className="section-chip" aria-hidden="true">
          <ContainerIcon size={19} weight="fill" />
        </span>
      )}
      <div className="section-text">
        {container && (
          <button
            type="button"
            className="section-back"
            title={t("content.back.help", { name: container.overviewTitle })}
            onClick={container.onBack}
          >
            <CaretLeftIcon size={12} weight="bold" aria-hidden="true" />
            <span>{container.overviewTitle}</span>
          </button>
        )}
        {embedded ? <h2 className="visually-hidden">{title}</h2> : <h1 className="section-title">{title}</h1>}
        {subtitle !== "" && (
          <p
            ref={boxRef}
            className={fits ? "section-subtitle" : "section-subtitle is-unfit"}
            style={{ visibility: fits ? undefined : "hidden" }}
          >
            <span ref={textRef}>{subtitle}</span>
          </p>
        )}
      </div>
      {action && <div className="section-action">{action}</div>}
    </header>
  );
}
