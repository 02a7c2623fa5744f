// The Sources tab: captures grouped by where they came from, websites first, as cards or rows.
import { DesktopTowerIcon, GlobeIcon, MagnifyingGlassIcon, TrayIcon } from "@phosphor-icons/react";
import { useMemo } from "react";
import { ViewModeSwitch, useViewMode } from "../captures";
import { ContentWorkspace, EmptyState, type ScreenProps } from "../content";
import { useNavigation } from "../frame";
import { useI18n } from "../i18n";
import { useLibrary, type SourceKind } from "../library";
import { SectionHeader } from "../pieces";
import { useSearchReport } from "../statistics";
import { ContainerGrid, ContainerList } from "./ContainerViews";
import { nameMatches, sourceItem } from "./models";
import { CONTAINER_VIEW_MODE_KEY } from "./ProjectsOverview";

const SOURCE_ICONS = { screenshots: DesktopTowerIcon, website: GlobeIcon, unknown: TrayIcon } satisfies Record<SourceKind, unknown>;

export function SourcesOverview({ title, subtitle }: ScreenProps) {
  const { t } = useI18n();
  const { library } = useLibrary();
  const { searchText } = useNavigation();
  const [mode, setMode] = useViewMode(CONTAINER_VIEW_MODE_KEY);
  const visible = useMemo(
    () =>
      library.sources.filter((group) => nameMatches(group.title, searchText)).map((group) => sourceItem(group, SOURCE_ICONS[group.kind])),
    [library.sources, searchText],
  );
  useSearchReport("sources", searchText, visible.length);

  let state: string;
  let body;
  if (library.sources.length === 0) {
    state = "none";
    body = <EmptyState icon={GlobeIcon} title={t("containers.sources.noneTitle")} description={t("containers.sources.noneMessage")} />;
  } else if (visible.length === 0) {
    state = "noResults";
    body = <EmptyState icon={MagnifyingGlassIcon} title={t("containers.noResults")} description={t("containers.sources.noSearchResults")} />;
  } else {
    state = mode;
    body = mode === "list" ? <ContainerList kind="source" items={visible} /> : <ContainerGrid kind="source" items={visible} mode={mode} />;
  }

  return (
    <>
      <SectionHeader title={title} subtitle={subtitle} />
      <div className="content-controls is-end">
        <div className="content-choices">
          <ViewModeSwitch mode={mode} onChange={setMode} />
        </div>
      </div>
      <div className="content-divider" />
      <ContentWorkspace state={state}>{body}</ContentWorkspace>
    </>
  );
}
