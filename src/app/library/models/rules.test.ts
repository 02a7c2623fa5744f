import { beforeEach, describe, expect, it } from "vitest";
import { setChoice } from "../../i18n";
import { ruleFixture } from "../../testing/rules";
import type { Rule, RuleAction, RuleCondition } from "../types";
import {
  actionLine,
  actionRecord,
  conditionRecord,
  failureLine,
  futureOnlyText,
  isCompleteRule,
  megabytesOf,
  newRuleId,
  readinessMode,
  ruleProblem,
  ruleStatusText,
  ruleSummary,
  saveDecision,
  scopeCommit,
  scopeDecision,
  scopeImpact,
} from "./rules";

const NOW = 9_000;

const rule = ruleFixture;

beforeEach(() => setChoice("en"));

describe("rule records", () => {
  it.each<[string, RuleCondition, string]>([
    [
      "domain",
      { value: "a.org", kind: "sourceDomainContains" } as RuleCondition,
      '{"kind":"sourceDomainContains","value":"a.org"}',
    ],
    ["format", { format: "pdf", kind: "formatIs" } as RuleCondition, '{"kind":"formatIs","format":"pdf"}'],
    ["shape", { shape: "veryTall", kind: "shapeIs" } as RuleCondition, '{"kind":"shapeIs","shape":"veryTall"}'],
    [
      "size",
      { megabytes: 5, kind: "fileSizeGreaterThanMB" } as RuleCondition,
      '{"kind":"fileSizeGreaterThanMB","megabytes":5}',
    ],
    [
      "screenshot with a stray key",
      { kind: "isScreenshot", value: "x" } as unknown as RuleCondition,
      '{"kind":"isScreenshot"}',
    ],
  ])("a %s condition is laid out kind first, with only its own keys", (_, condition, json) => {
    expect(JSON.stringify(conditionRecord(condition))).toBe(json);
  });

  it.each<[string, RuleAction, string]>([
    [
      "known project",
      { projectId: "p1", project: "Design", kind: "moveToProject" },
      '{"kind":"moveToProject","project":"Design","projectId":"p1"}',
    ],
    ["unknown project", { project: "Design", kind: "moveToProject" }, '{"kind":"moveToProject","project":"Design"}'],
    ["collection", { collection: "c1", kind: "addToCollection" }, '{"kind":"addToCollection","collection":"c1"}'],
    ["favourite", { kind: "favourite" }, '{"kind":"favourite"}'],
  ])("a %s action is laid out kind first", (_, action, json) => {
    expect(JSON.stringify(actionRecord(action))).toBe(json);
  });

  it("makes ids the back end accepts, different each time", () => {
    const ids = new Set(Array.from({ length: 50 }, newRuleId));
    expect(ids.size).toBe(50);
    for (const id of ids) expect(id).toMatch(/^r[0-9a-f]{32}$/);
  });
});

describe("isCompleteRule", () => {
  it.each<[string, Partial<Rule>, boolean]>([
    ["a named rule with a domain and a project", {}, true],
    ["a name of spaces", { name: "   " }, false],
    ["a domain of spaces", { condition: { kind: "sourceDomainEquals", value: "  " } }, false],
    ["0 megabytes", { condition: { kind: "fileSizeGreaterThanMB", megabytes: 0 } }, false],
    ["1 megabyte", { condition: { kind: "fileSizeGreaterThanMB", megabytes: 1 } }, true],
    ["no project", { action: { kind: "moveToProject", project: " " } }, false],
    ["an empty tag", { action: { kind: "addTag", tag: "" } }, false],
    ["no collection", { action: { kind: "addToCollection", collection: "" } }, false],
    ["favourites", { action: { kind: "favourite" } }, true],
  ])("%s: %s", (_, fields, complete) => {
    expect(isCompleteRule(rule(fields))).toBe(complete);
  });

  it.each([
    ["12", 12],
    ["", 0],
    ["007", 7],
  ])("the megabytes field %j reads as %d", (text, value) => {
    expect(megabytesOf(text)).toBe(value);
  });
});

describe("readinessMode", () => {
  const off = rule({ isEnabled: false });
  it.each<[string, Rule | undefined, Rule, string]>([
    ["no stored rule", undefined, rule(), "new"],
    ["switched back on unchanged", off, rule({ name: "renamed" }), "reEnabled"],
    ["switched on with a new condition", off, rule({ condition: { kind: "isScreenshot" } }), "edited"],
    ["an enabled rule edited", rule(), rule({ action: { kind: "addTag", tag: "ui" } }), "edited"],
    [
      "the project renamed, its id the same",
      off,
      rule({ action: { kind: "moveToProject", project: "Designs", projectId: "pDesign" } }),
      "reEnabled",
    ],
    [
      "another project of the same name",
      off,
      rule({ action: { kind: "moveToProject", project: "Design", projectId: "pOther" } }),
      "edited",
    ],
    [
      "the domain with its keys in another order",
      off,
      rule({ condition: { value: "example.org", kind: "sourceDomainEquals" } as RuleCondition }),
      "reEnabled",
    ],
  ])("%s gives %s", (_, old, next, mode) => {
    expect(readinessMode(old, next)).toBe(mode);
  });
});

describe("saveDecision", () => {
  const stored = rule({ scope: "futureOnly", activeFrom: 500 });
  it.each<[string, Rule | undefined, Rule, ReturnType<typeof saveDecision>]>([
    [
      "a rename of an enabled rule commits at once and keeps its history",
      stored,
      rule({ name: "New name" }),
      { kind: "commit", scope: "futureOnly", activeFrom: 500, clearHistory: false },
    ],
    [
      "a rename of a disabled rule keeps it as it was",
      rule({ isEnabled: false, scope: "futureOnly" }),
      rule({ isEnabled: false, name: "x", scope: "futureOnly" }),
      { kind: "commit", scope: "futureOnly", activeFrom: 500, clearHistory: false },
    ],
    ["a new enabled rule checks readiness", undefined, rule(), { kind: "readiness" }],
    [
      "an enabled rule with a new condition checks readiness",
      stored,
      rule({ condition: { kind: "isScreenshot" } }),
      { kind: "readiness" },
    ],
    ["switching an unchanged rule back on checks readiness", rule({ isEnabled: false }), rule(), { kind: "readiness" }],
    [
      "a disabled rule whose action changed commits at once and clears its history",
      rule({ isEnabled: false, scope: "futureOnly" }),
      rule({ isEnabled: false, action: { kind: "favourite" } }),
      { kind: "commit", scope: "futureOnly", activeFrom: 500, clearHistory: true },
    ],
    [
      "a new disabled rule starts now for existing and future captures",
      undefined,
      rule({ isEnabled: false }),
      { kind: "commit", scope: "existingAndFuture", activeFrom: NOW, clearHistory: false },
    ],
  ])("%s", (_, old, next, decision) => {
    expect(saveDecision(old, next, NOW)).toEqual(decision);
  });
});

describe("scopeDecision, scopeImpact and scopeCommit", () => {
  const futureOnly = rule({ isEnabled: false, scope: "futureOnly", activeFrom: 500 });

  it.each<[string, Rule | undefined, "new" | "edited" | "reEnabled", number, ReturnType<typeof scopeDecision>]>([
    ["matches ask the question", futureOnly, "reEnabled", 1, { kind: "ask" }],
    [
      "a new rule with no match starts now",
      undefined,
      "new",
      0,
      { kind: "commit", scope: "existingAndFuture", activeFrom: NOW, clearHistory: false },
    ],
    [
      "an edited rule with no match starts now and forgets",
      rule(),
      "edited",
      0,
      { kind: "commit", scope: "existingAndFuture", activeFrom: NOW, clearHistory: true },
    ],
    [
      "a rule back on with no match keeps its scope and start",
      futureOnly,
      "reEnabled",
      0,
      { kind: "commit", scope: "futureOnly", activeFrom: 500, clearHistory: false },
    ],
  ])("%s", (_, old, mode, count, decision) => {
    expect(scopeDecision(old, mode, count, NOW)).toEqual(decision);
  });

  it.each<[string, Rule | undefined, "new" | "edited" | "reEnabled", { existing: number; futureOnly: number }]>([
    [
      "a future-only rule back on counts the captures since its start",
      futureOnly,
      "reEnabled",
      { existing: 4, futureOnly: 3 },
    ],
    ["an existing-and-future rule back on", rule({ isEnabled: false }), "reEnabled", { existing: 4, futureOnly: 0 }],
    ["an edited future-only rule", futureOnly, "edited", { existing: 4, futureOnly: 0 }],
    ["a new rule", undefined, "new", { existing: 4, futureOnly: 0 }],
  ])("%s", (_, old, mode, impact) => {
    expect(scopeImpact(old, mode, { count: 3, all: 4 })).toEqual(impact);
  });

  it.each<
    [
      string,
      Rule | undefined,
      "new" | "edited" | "reEnabled",
      "existingAndFuture" | "futureOnly",
      { scope: string; activeFrom: number; clearHistory: boolean },
    ]
  >([
    [
      "future only again keeps the old start",
      futureOnly,
      "reEnabled",
      "futureOnly",
      { scope: "futureOnly", activeFrom: 500, clearHistory: false },
    ],
    [
      "widening a rule back on starts now",
      futureOnly,
      "reEnabled",
      "existingAndFuture",
      { scope: "existingAndFuture", activeFrom: NOW, clearHistory: false },
    ],
    [
      "an edited rule made future-only starts now and forgets",
      futureOnly,
      "edited",
      "futureOnly",
      { scope: "futureOnly", activeFrom: NOW, clearHistory: true },
    ],
    ["a new rule", undefined, "new", "futureOnly", { scope: "futureOnly", activeFrom: NOW, clearHistory: false }],
  ])("%s", (_, old, mode, scope, plan) => {
    expect(scopeCommit(old, mode, scope, NOW)).toEqual(plan);
  });

  it.each([
    [
      { existing: 4, futureOnly: 3 },
      "Apply this rule to the 3 matching captures added since it was set to future captures only, and to new captures that match. The other 1 capture stay unchanged.",
    ],
    [
      { existing: 3, futureOnly: 3 },
      "Apply this rule to the 3 matching captures added since it was set to future captures only, and to new captures that match.",
    ],
    [
      { existing: 3, futureOnly: 0 },
      "Leave your existing library unchanged. Apply this rule only to new captures that match from now on.",
    ],
  ])("the future-only option for %j reads %j", (impact, text) => {
    expect(futureOnlyText(impact)).toBe(text);
  });
});

describe("what a rule's row and the editor say", () => {
  const projects = [{ id: "pDesign", name: "Design" }];
  const collections = [{ id: "c1", name: "Ideas" }];

  it.each<[string, Partial<Rule>, string | null]>([
    [
      "a project found by its id under a new name",
      { action: { kind: "moveToProject", project: "Old name", projectId: "pDesign" } },
      null,
    ],
    [
      "a project whose id is gone",
      { action: { kind: "moveToProject", project: "Design", projectId: "pGone" } },
      "The Project “Design” no longer exists, so this rule does nothing. Edit the rule to choose another Project.",
    ],
    ["a project without an id found by name", { action: { kind: "moveToProject", project: "Design" } }, null],
    [
      "a deleted collection",
      { action: { kind: "addToCollection", collection: "cGone" } },
      "The Collection this rule adds captures to no longer exists, so this rule does nothing. Edit the rule to choose another Collection.",
    ],
    ["a tag", { action: { kind: "addTag", tag: "ui" } }, null],
  ])("problem of %s", (_, fields, problem) => {
    expect(ruleProblem(rule(fields), projects, collections)).toBe(problem);
  });

  it("names a deleted collection as such", () => {
    expect(actionLine({ kind: "addToCollection", collection: "cGone" }, collections)).toBe(
      "Add to Collection “deleted Collection”",
    );
  });

  it.each<[string, Partial<Rule>, string]>([
    ["a domain with its project", {}, "When source domain is example.org, move it to Project “Design”."],
    [
      "empty fields",
      { condition: { kind: "sourceDomainContains", value: "" }, action: { kind: "addTag", tag: "" } },
      "When source domain contains …, add the tag “…”.",
    ],
    [
      "a size to favourites",
      { condition: { kind: "fileSizeGreaterThanMB", megabytes: 12 }, action: { kind: "favourite" } },
      "When file size is greater than 12 MB, add it to Favorites.",
    ],
    [
      "a shape to a collection",
      { condition: { kind: "shapeIs", shape: "veryWide" }, action: { kind: "addToCollection", collection: "c1" } },
      "When orientation is Very wide, add it to Collection “Ideas”.",
    ],
  ])("summary of %s", (_, fields, summary) => {
    expect(ruleSummary(rule(fields), collections)).toBe(summary);
  });

  it.each<[string, Partial<Rule>, Parameters<typeof ruleStatusText>[1], string]>([
    ["checking", {}, { kind: "checking" }, "Checking captures…"],
    ["finished", {}, { kind: "finished", summary: "Moved 2 captures" }, "Moved 2 captures"],
    ["enabled with matches", { appliedCount: 1 }, undefined, "Enabled · Existing + future · applied to 1 capture"],
    [
      "enabled without matches",
      { appliedCount: 0, scope: "futureOnly" },
      undefined,
      "Enabled · Future only · no matches yet",
    ],
    ["disabled", { isEnabled: false }, undefined, "Disabled · Existing + future"],
  ])("status while %s", (_, fields, activity, text) => {
    expect(ruleStatusText(rule(fields), activity)).toBe(text);
  });

  it.each<[readonly string[] | undefined, string | null]>([
    [undefined, null],
    [
      ["“a.png”: it can no longer be found"],
      "“a.png”: it can no longer be found. Glimbra Pro tries again after the next scan.",
    ],
    [["first", "second", "third"], "first (and 2 more captures). Glimbra Pro tries again after the next scan."],
  ])("failures %j read %j", (failures, line) => {
    expect(failureLine(failures)).toBe(line);
  });
});
