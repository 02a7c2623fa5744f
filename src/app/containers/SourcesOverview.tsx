// The Sources tab: captures grouped by where they came from, websites first, as cards or rows.
import { DesktopTowerIcon, GlobeIcon, MagnifyingGlassIcon, TrayIcon } from "@phosphor-icons/react";
import { useMemo } from "react";
import { useViewMode } from "../captures";
import { EmptyState, type ScreenProps } from "../content";
import { useSearchText } from "../frame";
import { useI18n } from "../i18n";
import { useLibraryModels, type SourceKind } from "../library";
import { SectionHeader } from "../pieces";
import { useSearchReport } from "../statistics";
import { ContainerView } from "./ContainerViews";
import { nameMatches, sourceItem } from "./models";
import { OverviewLayout } from "./OverviewLayout";
import { CONTAINER_VIEW_MODE_KEY } from "./ProjectsOverview";

const SOURCE_ICONS = { screenshots: DesktopTowerIcon, website: GlobeIcon, unknown: TrayIcon } satisfies Record<
  SourceKind,
  unknown
>;

export function SourcesOverview({ title, subtitle }: ScreenProps) {
  const { t } = useI18n();
  const { library } = useLibraryModels();
  const searchText = useSearchText();
  const [mode, setMode] = useViewMode(CONTAINER_VIEW_MODE_KEY);
  const visible = useMemo(
    () =>
      library.sources
        .filter((group) => nameMatches(group.title, searchText))
        .map((group) => sourceItem(group, SOURCE_ICONS[group.kind])),
    [library.sources, searchText],
  );
  useSearchReport("sources", searchText, visible.length);

  let state: string;
  let body;
  if (library.sources.length === 0) {
    state = "none";
    body = (
      <EmptyState
        icon={GlobeIcon}
        title={t("containers.sources.noneTitle")}
        description={t("containers.sources.noneMessage")}
      />
    );
  } else if (visible.length === 0) {
    state = "noResults";
    body = (
      <EmptyState
        icon={MagnifyingGlassIcon}
        title={t("containers.noResults")}
        description={t("containers.sources.noSearchResults")}
      />
    );
  } else {
    state = mode;
    body = <ContainerView kind="source" items={visible} mode={mode} />;
  }

  return (
    <OverviewLayout
      header={<SectionHeader title={title} subtitle={subtitle} />}
      mode={mode}
      onModeChange={setMode}
      state={state}
    >
      {body}
    </OverviewLayout>
  );
}
