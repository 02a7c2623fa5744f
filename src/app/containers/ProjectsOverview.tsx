// The Projects screen: the filter chips with counts over every project, the sort picker, the view mode and the
// projects as cards or rows.
import { FolderIcon, MagnifyingGlassIcon } from "@phosphor-icons/react";
import { useCallback, useMemo, useState } from "react";
import { useClock, useViewMode } from "../captures";
import { EmptyState } from "../content";
import { radioGroupKeys, useDialogActions } from "../dialogs";
import { useNavigation, useSearchText } from "../frame";
import { readLocalValue, useI18n, writeLocalValue } from "../i18n";
import { useLibraryIndex, useLibraryModels } from "../library";
import { PillButton, SectionHeader } from "../pieces";
import { useSearchReport } from "../statistics";
import { ContainerView } from "./ContainerViews";
import {
  PROJECT_FILTERS,
  PROJECT_SORTS,
  projectFilterCounts,
  projectSortOf,
  projectSummaries,
  visibleProjects,
  type ProjectFilter,
  type ProjectSort,
} from "./models";
import { OverviewLayout } from "./OverviewLayout";

const SORT_KEY = "projectSort";
export const CONTAINER_VIEW_MODE_KEY = "containerViewMode";

function useProjectSort(): [ProjectSort, (sort: ProjectSort) => void] {
  const [sort, setSort] = useState(() => projectSortOf(readLocalValue(SORT_KEY)));
  const { reportViewChange } = useNavigation();
  const change = useCallback(
    (next: ProjectSort) => {
      writeLocalValue(SORT_KEY, next);
      setSort(next);
      reportViewChange("project_sort", next);
    },
    [reportViewChange],
  );
  return [sort, change];
}

export function ProjectsOverview() {
  const { t, tn, formatNumber, locale } = useI18n();
  const { library } = useLibraryModels();
  const { index } = useLibraryIndex();
  const { beginNewProject } = useDialogActions();
  const { reportViewChange } = useNavigation();
  const searchText = useSearchText();
  const [filter, setFilter] = useState<ProjectFilter>("all");
  const [sort, setSort] = useProjectSort();
  const [mode, setMode] = useViewMode(CONTAINER_VIEW_MODE_KEY);
  const now = useClock();
  const summaries = useMemo(
    () => projectSummaries(library.projects, index.captures),
    [library.projects, index.captures],
  );
  const counts = projectFilterCounts(summaries, now);
  const visible = useMemo(
    () => visibleProjects(summaries, searchText, filter, sort, now),
    // The language is a dependency the hook rules cannot see: names compare by the current locale.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [summaries, searchText, filter, sort, now, locale],
  );
  useSearchReport("projects", searchText, visible.length);

  const choose = (next: ProjectFilter) => {
    if (next === filter) return;
    setFilter(next);
    reportViewChange("project_filter", next);
  };

  let state: string;
  let body;
  if (visible.length > 0) {
    state = mode;
    body = <ContainerView kind="project" items={visible} mode={mode} />;
  } else if (searchText.trim() !== "") {
    state = "noResults";
    body = (
      <EmptyState
        icon={MagnifyingGlassIcon}
        title={t("containers.noResults")}
        description={t("containers.projects.noSearchResults")}
      />
    );
  } else {
    state = "filtered";
    body = (
      <EmptyState
        icon={FolderIcon}
        title={t("containers.projects.nothingToShow")}
        description={t("containers.projects.noFilterResults")}
      />
    );
  }

  const chips = (
    <div
      className="filter-chips"
      role="radiogroup"
      aria-label={t("containers.projects.filter")}
      onKeyDown={radioGroupKeys}
    >
      {PROJECT_FILTERS.map((option) => {
        const label = t(`containers.filter.${option}`);
        return (
          <button
            key={option}
            type="button"
            role="radio"
            className="filter-chip"
            aria-checked={option === filter}
            aria-label={t("containers.projects.filterChip", {
              filter: label,
              projects: tn("containers.projectCount", counts[option]),
            })}
            tabIndex={option === filter ? 0 : -1}
            data-chip={option}
            onClick={() => choose(option)}
          >
            <span>{label}</span>
            <span className="filter-chip-count">{formatNumber(counts[option])}</span>
          </button>
        );
      })}
    </div>
  );
  const sortPicker = (
    <label className="sort-picker">
      <span>{t("containers.projects.sortBy")}</span>
      <select className="content-select" value={sort} onChange={(event) => setSort(event.target.value as ProjectSort)}>
        {PROJECT_SORTS.map((option) => (
          <option key={option} value={option}>
            {t(`containers.sort.${option}`)}
          </option>
        ))}
      </select>
    </label>
  );
  return (
    <OverviewLayout
      header={
        <SectionHeader
          title={t("containers.projects.title")}
          subtitle={tn("containers.projectCount", summaries.length)}
          action={
            <PillButton
              title={t("containers.project.new")}
              help={t("containers.projects.newHelp")}
              onClick={() => beginNewProject()}
            />
          }
        />
      }
      leading={chips}
      choices={sortPicker}
      mode={mode}
      onModeChange={setMode}
      state={state}
    >
      {body}
    </OverviewLayout>
  );
}
