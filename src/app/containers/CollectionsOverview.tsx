// The Collections screen: every collection whose name matches the search, as cards or rows, in the hub's order;
// coming back from a collection puts the focus on its card.
import { MagnifyingGlassIcon } from "@phosphor-icons/react";
import { useEffect, useMemo } from "react";
import { useViewMode } from "../captures";
import { EmptyState, takeShownCollection } from "../content";
import { useSearchText } from "../frame";
import { useI18n } from "../i18n";
import { useDialogActions } from "../dialogs";
import { useLibraryModels } from "../library";
import { PillButton, SectionHeader } from "../pieces";
import { useSearchReport } from "../statistics";
import { ContainerView } from "./ContainerViews";
import { collectionItem, nameMatches } from "./models";
import { OverviewLayout } from "./OverviewLayout";
import { CONTAINER_VIEW_MODE_KEY } from "./ProjectsOverview";

const FOCUS_FRAMES = 10;

/** Focuses the card or row of the collection shown last, once it is laid out, unless something else has focus. */
function useFocusReturn() {
  useEffect(() => {
    const id = takeShownCollection();
    if (id === null) return undefined;
    let frames = 0;
    let request = 0;
    const attempt = () => {
      frames += 1;
      const found = [...document.querySelectorAll<HTMLElement>("[data-container-id]")].find(
        (element) => element.dataset.containerId === id,
      );
      if (found) {
        const focused = document.activeElement;
        if (!focused || focused === document.body) found.focus();
        return;
      }
      if (frames < FOCUS_FRAMES) request = window.requestAnimationFrame(attempt);
    };
    request = window.requestAnimationFrame(attempt);
    return () => window.cancelAnimationFrame(request);
  }, []);
}

export function CollectionsOverview() {
  const { t, tn } = useI18n();
  const { library } = useLibraryModels();
  const { beginNewCollection } = useDialogActions();
  const searchText = useSearchText();
  const [mode, setMode] = useViewMode(CONTAINER_VIEW_MODE_KEY);
  const visible = useMemo(
    () => library.collections.filter((model) => nameMatches(model.name, searchText)).map(collectionItem),
    [library.collections, searchText],
  );
  useSearchReport("collections", searchText, visible.length);
  useFocusReturn();

  let state: string;
  let body;
  if (visible.length === 0) {
    state = "noResults";
    body = (
      <EmptyState
        icon={MagnifyingGlassIcon}
        title={t("containers.noResults")}
        description={t("containers.collections.noSearchResults")}
      />
    );
  } else {
    state = mode;
    body = <ContainerView kind="collection" items={visible} mode={mode} />;
  }

  return (
    <OverviewLayout
      header={
        <SectionHeader
          title={t("containers.collections.title")}
          subtitle={tn("containers.collectionCount", library.collections.length)}
          action={
            <PillButton
              title={t("containers.collection.new")}
              help={t("containers.collections.newHelp")}
              onClick={() => beginNewCollection()}
            />
          }
        />
      }
      mode={mode}
      onModeChange={setMode}
      state={state}
    >
      {body}
    </OverviewLayout>
  );
}
