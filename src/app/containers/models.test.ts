import { describe, expect, it } from "vitest";
import type { Project } from "../library";
import { captureFixture } from "../testing/captures";
import {
  cardGridLayout,
  focusTargetIndex,
  projectFilterCounts,
  projectSortOf,
  nameMatches,
  projectSummaries,
  visibleProjects,
  type ProjectSort,
} from "./models";

const DAY = 86_400_000;
const NOW = 100 * DAY;

function project(id: string, name: string, createdAt = 0, captureCount?: number): Project {
  return {
    id,
    name,
    path: `/home/me/Glimbra/${name}`,
    createdAt,
    modifiedAt: 0,
    ...(captureCount === undefined ? {} : { captureCount }),
  };
}

// A with three old captures, B empty, C with one changed yesterday.
const PROJECTS = [project("pa", "Alpha", 3), project("pb", "Beta", 1), project("pc", "Charlie", 2)];
const CAPTURES = [
  captureFixture("a1", { projectName: "Alpha", modifiedAt: NOW - 30 * DAY, capturedAt: 10, fileSize: 100 }),
  captureFixture("a2", { projectName: "Alpha", modifiedAt: NOW - 20 * DAY, capturedAt: 30, fileSize: 200 }),
  captureFixture("a3", { projectName: "Alpha", modifiedAt: NOW - 10 * DAY, capturedAt: 30, fileSize: 300 }),
  captureFixture("c1", { projectName: "Charlie", modifiedAt: NOW - DAY, capturedAt: 5 }),
  captureFixture("loose", { modifiedAt: NOW }),
];

describe("project summaries", () => {
  it("count, total and date each project's own captures, with the newest three as previews", () => {
    const [alpha, beta, charlie] = projectSummaries(PROJECTS, CAPTURES);
    expect(alpha).toMatchObject({ captureCount: 3, totalBytes: 600, lastUpdated: NOW - 10 * DAY });
    // Newest captured first; two taken at the same moment in id order.
    expect(alpha.previews.map((capture) => capture.id)).toEqual(["a2", "a3", "a1"]);
    expect(beta).toMatchObject({ captureCount: 0, totalBytes: 0, lastUpdated: null, previews: [] });
    expect(charlie.appearance).toEqual({ icon: "folder", color: "teal" });
  });

  it("take the back end's count when it gives one", () => {
    expect(projectSummaries([project("pb", "Beta", 1, 7)], CAPTURES)[0].captureCount).toBe(7);
  });
});

describe("the projects screen's filters", () => {
  const summaries = projectSummaries(PROJECTS, CAPTURES);

  it("count every project, whatever the search", () => {
    expect(projectFilterCounts(summaries, NOW)).toEqual({ all: 3, withCaptures: 2, empty: 1, recentlyActive: 1 });
    expect(visibleProjects(summaries, "  ALP ", "all", "name", NOW).map((item) => item.name)).toEqual(["Alpha"]);
  });

  it.each([
    ["all", ["Alpha", "Beta", "Charlie"]],
    ["withCaptures", ["Alpha", "Charlie"]],
    ["empty", ["Beta"]],
    ["recentlyActive", ["Charlie"]],
  ] as const)("%s shows %j", (filter, names) => {
    expect(visibleProjects(summaries, "", filter, "name", NOW).map((item) => item.name)).toEqual(names);
  });

  // Project folders made on other systems may carry decomposed names; collections and sources share the test.
  it.each([
    ["Résumés".normalize("NFD"), "résumé".normalize("NFC"), true],
    ["Résumés".normalize("NFC"), "RÉSUMÉ".normalize("NFD"), true],
    ["Resumes", "résumé", false],
  ])("name %j matches %j: %s", (name, search, result) => {
    expect(nameMatches(name, search)).toBe(result);
  });

  it("let a change seven days old fall out of Recently Active", () => {
    expect(projectFilterCounts(summaries, NOW + 5 * DAY).recentlyActive).toBe(1);
    expect(projectFilterCounts(summaries, NOW + 6 * DAY).recentlyActive).toBe(0);
  });
});

describe("the projects screen's sort", () => {
  it.each([
    ["size", "name"],
    [null, "name"],
    ["mostCaptures", "mostCaptures"],
    ["oldest", "oldest"],
  ] as const)("reads the stored %j as %s", (stored, sort) => {
    expect(projectSortOf(stored)).toBe(sort);
  });

  const items = projectSummaries(
    [
      project("p3", "Report 10", 5, 2),
      project("p1", "report 9", 5, 2),
      project("p2", "Ärzte", 9, 0),
      project("p4", "Zebra", 1, 4),
      project("p0", "Report 10", 7, 1),
    ],
    [],
  );
  it.each<[ProjectSort, string[]]>([
    // Natural order ignoring case and accents; equal names by id.
    ["name", ["p2", "p1", "p0", "p3", "p4"]],
    // Equal times and counts fall back to the name.
    ["newest", ["p2", "p0", "p1", "p3", "p4"]],
    ["oldest", ["p4", "p1", "p3", "p0", "p2"]],
    ["mostCaptures", ["p4", "p1", "p3", "p0", "p2"]],
    ["leastCaptures", ["p2", "p0", "p1", "p3", "p4"]],
  ])("%s orders the projects", (sort, ids) => {
    expect(visibleProjects(items, "", "all", sort, NOW).map((item) => item.id)).toEqual(ids);
  });
});

describe("the card grid", () => {
  it.each([
    ["grid", 1000, 4, 224.5],
    ["largeGrid", 1000, 2, 467],
    // Too narrow for one card of the least width: one card that keeps it.
    ["grid", 200, 1, 206],
    ["largeGrid", 700, 1, 652],
  ] as const)("%s in %d px gives %d columns of %d px", (mode, width, columns, cardWidth) => {
    const layout = cardGridLayout(width, mode);
    expect(layout).toMatchObject({ columns, cardWidth });
    const preview = ((cardWidth - 14) * 10.5) / 16;
    expect(layout?.cardHeight).toBeCloseTo(33 + preview + 60);
  });

  it("lays out nothing before it has a width", () => {
    expect(cardGridLayout(0, "grid")).toBeNull();
  });
});

describe("moving between cards and rows", () => {
  // Ten cards in four columns; the list is one column where left and right do nothing.
  it.each([
    ["ArrowRight", 5, false, 6],
    ["ArrowRight", 9, false, 9],
    ["ArrowLeft", 0, false, 0],
    ["ArrowDown", 5, false, 9],
    ["ArrowDown", 8, false, 9],
    ["ArrowUp", 2, false, 0],
    ["ArrowUp", 6, false, 2],
    ["Home", 7, false, 0],
    ["End", 1, false, 9],
    ["ArrowDown", 5, true, 6],
    ["ArrowUp", 0, true, 0],
    ["ArrowRight", 5, true, null],
    ["Enter", 5, false, null],
  ] as const)("%s from %d (list %s) goes to %s", (key, from, isList, to) => {
    expect(focusTargetIndex(key, from, 10, isList ? 1 : 4, isList)).toBe(to);
  });
});
