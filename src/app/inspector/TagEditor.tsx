// The capture's tags as removable chips, and a field that adds one on Enter.
import { TagIcon, XIcon } from "@phosphor-icons/react";
import { useState } from "react";
import { useI18n } from "../i18n";
import { withTag, withoutTag } from "../library";
import { SectionHeading } from "./pieces";

export interface TagEditorProps {
  tags: readonly string[];
  onChange: (tags: readonly string[]) => void;
}

export function TagEditor({ tags, onChange }: TagEditorProps) {
  const { t } = useI18n();
  const [text, setText] = useState("");
  return (
    <section className="inspector-section">
      <SectionHeading icon={TagIcon} title={t("inspector.tags")} />
      {tags.length > 0 && (
        <ul className="chip-list" aria-label={t("inspector.tags")}>
          {tags.map((tag) => (
            <li key={tag} className="chip">
              <span className="chip-text">{tag}</span>
              <button
                type="button"
                className="chip-remove"
                title={t("inspector.tag.remove", { tag })}
                aria-label={t("inspector.tag.remove", { tag })}
                onClick={() => onChange(withoutTag(tags, tag))}
              >
                <XIcon size={11} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
      <input
        className="inspector-field"
        type="text"
        value={text}
        placeholder={t("inspector.tag.add")}
        aria-label={t("inspector.tag.add")}
        title={t("inspector.tag.help")}
        spellCheck={false}
        autoComplete="off"
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
          event.preventDefault();
          const next = withTag(tags, text);
          if (next !== tags) onChange(next);
          setText("");
        }}
      />
    </section>
  );
}
