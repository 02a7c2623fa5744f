// Small parts of the inspector: copyable values, the favourite star, the project menu button and section headings.
import { CaretDownIcon, CheckIcon, CopyIcon, StarIcon, type Icon } from "@phosphor-icons/react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { moveToProjectItems } from "../capture-actions";
import { PopupMenu, useDialogActions, type Point } from "../dialogs";
import { useI18n } from "../i18n";
import { useLibraryActions, useLibraryModels, type Capture } from "../library";

const COPIED_MS = 1_200;

export interface CopyableTextProps {
  text: string;
  /** What goes to the clipboard; the shown text when absent. */
  copyText?: string;
  help?: string;
}

export function CopyableText({ text, copyText, help }: CopyableTextProps) {
  const { t } = useI18n();
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(copyText ?? text);
    } catch {
      return;
    }
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  const Glyph = copied ? CheckIcon : CopyIcon;
  return (
    <span className="copyable">
      <span className="copyable-text" title={help}>
        {text}
      </span>
      <button
        type="button"
        className="inspector-icon-button"
        title={t("inspector.copy")}
        aria-label={t("inspector.copy.label", { text })}
        data-copied={copied || undefined}
        onClick={copy}
      >
        <Glyph size={14} aria-hidden="true" />
      </button>
    </span>
  );
}

export function FavoriteToggle({ isFavorite, onToggle }: { isFavorite: boolean; onToggle: () => void }) {
  const { t } = useI18n();
  const label = t(isFavorite ? "inspector.favorite.remove" : "inspector.favorite.add");
  return (
    <button
      type="button"
      className={isFavorite ? "inspector-icon-button favorite-toggle is-on" : "inspector-icon-button favorite-toggle"}
      title={label}
      aria-label={label}
      aria-pressed={isFavorite}
      onClick={onToggle}
    >
      <StarIcon size={17} weight={isFavorite ? "fill" : "regular"} aria-hidden="true" />
    </button>
  );
}

export interface ProjectMenuButtonProps {
  capture: Capture;
  className: string;
  help?: string;
  children: ReactNode;
}

/** A button that opens the move-to-project menu for the capture below itself; the focus comes back when it closes. */
export function ProjectMenuButton({ capture, className, help, children }: ProjectMenuButtonProps) {
  const { t } = useI18n();
  const hub = { ...useLibraryModels(), ...useLibraryActions(), ...useDialogActions() };
  const buttonRef = useRef<HTMLButtonElement>(null);
  const [at, setAt] = useState<Point | null>(null);
  const open = (button: HTMLElement) => {
    const rect = button.getBoundingClientRect();
    setAt({ x: rect.left, y: rect.bottom + 4 });
  };
  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        className={className}
        title={help}
        aria-haspopup="menu"
        aria-expanded={at !== null}
        onClick={(event) => open(event.currentTarget)}
      >
        {children}
        <CaretDownIcon size={12} aria-hidden="true" />
      </button>
      {at && (
        <PopupMenu
          items={moveToProjectItems(hub, [capture])}
          at={at}
          label={t("inspector.moveToProject")}
          onClose={() => {
            setAt(null);
            buttonRef.current?.focus({ preventScroll: true });
          }}
        />
      )}
    </>
  );
}

export function SectionHeading({ icon: Glyph, title }: { icon: Icon; title: string }) {
  return (
    <h3 className="inspector-heading">
      <Glyph size={14} aria-hidden="true" />
      {title}
    </h3>
  );
}
