// The collections that hold some or all of the given captures, with open and remove, and a menu to add them.
import { PlusIcon, StackIcon, XIcon } from "@phosphor-icons/react";
import { useMemo, useRef, useState, type CSSProperties } from "react";
import { collectionToggleItems } from "../capture-actions";
import { PopupMenu, useDialogActions, type Point } from "../dialogs";
import { useNavigation } from "../frame";
import { useI18n } from "../i18n";
import { membershipOf, useLibraryActions, useLibraryModels } from "../library";
import { SectionHeading } from "./pieces";

const COLOURS = new Set(["teal", "blue", "purple", "pink", "orange", "yellow", "green", "grey"]);

/** The accent of a stored colour name; names this page does not know are shown grey. */
export function accentStyle(color: string): CSSProperties {
  return { "--chip-accent": `var(--container-${COLOURS.has(color) ? color : "grey"})` } as CSSProperties;
}

export function CollectionMembership({ ids }: { ids: readonly string[] }) {
  const { t, tn } = useI18n();
  const { library } = useLibraryModels();
  const hub = { library, ...useLibraryActions(), ...useDialogActions() };
  const { navigate } = useNavigation();
  const addRef = useRef<HTMLButtonElement>(null);
  const [menuAt, setMenuAt] = useState<Point | null>(null);
  const collections = library.collections;
  const listed = useMemo(
    () =>
      collections
        .map((collection) => ({ collection, state: membershipOf(ids, collection) }))
        .filter((entry) => entry.state !== "none"),
    [collections, ids],
  );
  const several = ids.length > 1;

  return (
    <section className="inspector-section">
      <SectionHeading icon={StackIcon} title={t("inspector.collections")} />
      {listed.length > 0 && (
        <ul className="chip-list" aria-label={t("inspector.collections")}>
          {listed.map(({ collection, state }) => (
            <li key={collection.id} className="chip is-tinted" style={accentStyle(collection.appearance.color)}>
              <button
                type="button"
                className="chip-open"
                title={t("inspector.collection.open", { name: collection.name })}
                aria-label={
                  state === "some" ? t("inspector.collection.someLabel", { name: collection.name }) : collection.name
                }
                onClick={() => navigate({ kind: "collection", id: collection.id })}
              >
                <span className="chip-text">{collection.name}</span>
                {state === "some" && <span className="chip-some">{t("inspector.collection.some")}</span>}
              </button>
              <button
                type="button"
                className="chip-remove"
                title={t("inspector.collection.removeHelp", { name: collection.name })}
                aria-label={t("inspector.collection.removeLabel", { name: collection.name })}
                onClick={() => void hub.removeFromCollection(collection.id, ids, "inspector")}
              >
                <XIcon size={11} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
      <button
        ref={addRef}
        type="button"
        className="inspector-small-button"
        title={several ? t("inspector.collection.addSelectedHelp") : t("inspector.collection.add")}
        aria-haspopup="menu"
        aria-expanded={menuAt !== null}
        onClick={(event) => {
          const rect = event.currentTarget.getBoundingClientRect();
          setMenuAt({ x: rect.left, y: rect.bottom + 4 });
        }}
      >
        <PlusIcon size={13} aria-hidden="true" />
        {t("inspector.collection.add")}
      </button>
      {menuAt && (
        <PopupMenu
          items={collectionToggleItems(hub, ids)}
          at={menuAt}
          label={several ? tn("inspector.collection.addMenu", ids.length) : t("inspector.collection.add")}
          onClose={() => {
            setMenuAt(null);
            addRef.current?.focus({ preventScroll: true });
          }}
        />
      )}
    </section>
  );
}
