// Rules as the page builds, compares, describes and saves them: records in the back end's key order, the texts of
// a rule's row and editor, and the decisions of the save protocol (readiness check, scope question, commit).
import { nativeText, t, tn } from "../../i18n";
import type { Rule, RuleAction, RuleCondition, RuleFormat, RuleScope, RuleShape } from "../types";

export type ConditionKind = RuleCondition["kind"];
export type ActionKind = RuleAction["kind"];

export const CONDITION_KINDS: readonly ConditionKind[] = [
  "sourceDomainEquals",
  "sourceDomainContains",
  "isScreenshot",
  "formatIs",
  "shapeIs",
  "fileSizeGreaterThanMB",
];
export const ACTION_KINDS: readonly ActionKind[] = ["moveToProject", "addToCollection", "addTag", "favourite"];
export const RULE_FORMATS: readonly RuleFormat[] = ["png", "jpeg", "pdf"];
export const RULE_SHAPES: readonly RuleShape[] = ["landscape", "portrait", "square", "veryTall", "veryWide"];
export const RULE_SCOPES: readonly RuleScope[] = ["existingAndFuture", "futureOnly"];

const FORMAT_LABELS: Readonly<Record<RuleFormat, string>> = { png: "PNG", jpeg: "JPEG", pdf: "PDF" };
const EMPTY_VALUE = "\u2026";

/** How a rule is checked before it is committed. */
export type ReadinessMode = "new" | "edited" | "reEnabled";

/** The reply of rules_readiness. */
export type ReadinessReply =
  { status: "waiting" } | { status: "failed"; reason: string } | { status: "ready"; count: number; all: number };

export interface ScopeImpact {
  existing: number;
  futureOnly: number;
}

export interface CommitPlan {
  scope: RuleScope;
  activeFrom: number;
  clearHistory: boolean;
}

export type SaveDecision = ({ kind: "commit" } & CommitPlan) | { kind: "readiness" };
export type ScopeDecision = ({ kind: "commit" } & CommitPlan) | { kind: "ask" };

/** Catalog keys name the favourite action "favorite". */
export function actionKeyOf(kind: ActionKind): string {
  return kind === "favourite" ? "favorite" : kind;
}

/** A fresh rule id: "r" and 16 random bytes as 32 lower-case hexadecimal digits. */
export function newRuleId(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return `r${Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("")}`;
}

/** A condition record with its keys in the back end's order. */
export function conditionRecord(condition: RuleCondition): RuleCondition {
  switch (condition.kind) {
    case "sourceDomainEquals":
    case "sourceDomainContains":
      return { kind: condition.kind, value: condition.value };
    case "isScreenshot":
      return { kind: "isScreenshot" };
    case "formatIs":
      return { kind: "formatIs", format: condition.format };
    case "shapeIs":
      return { kind: "shapeIs", shape: condition.shape };
    case "fileSizeGreaterThanMB":
      return { kind: "fileSizeGreaterThanMB", megabytes: condition.megabytes };
  }
}

/** An action record with its keys in the back end's order; `projectId` only when the project is known. */
export function actionRecord(action: RuleAction): RuleAction {
  switch (action.kind) {
    case "moveToProject":
      return action.projectId
        ? { kind: "moveToProject", project: action.project, projectId: action.projectId }
        : { kind: "moveToProject", project: action.project };
    case "addToCollection":
      return { kind: "addToCollection", collection: action.collection };
    case "addTag":
      return { kind: "addTag", tag: action.tag };
    case "favourite":
      return { kind: "favourite" };
  }
}

function sameAction(a: RuleAction, b: RuleAction): boolean {
  if (a.kind === "moveToProject" && b.kind === "moveToProject") {
    return a.projectId && b.projectId ? a.projectId === b.projectId : a.project === b.project;
  }
  return JSON.stringify(actionRecord(a)) === JSON.stringify(actionRecord(b));
}

/** Same condition and same action: a change of name or switch only. */
export function sameBody(a: Rule, b: Rule): boolean {
  return (
    JSON.stringify(conditionRecord(a.condition)) === JSON.stringify(conditionRecord(b.condition)) &&
    sameAction(a.action, b.action)
  );
}

export function readinessMode(old: Rule | undefined, rule: Rule): ReadinessMode {
  if (!old) return "new";
  return sameBody(old, rule) && !old.isEnabled && rule.isEnabled ? "reEnabled" : "edited";
}

/** What saving `rule` does first: commit at once, or check how many captures it would act on now. */
export function saveDecision(old: Rule | undefined, rule: Rule, now: number): SaveDecision {
  if (old && sameBody(old, rule) && !(!old.isEnabled && rule.isEnabled)) {
    return { kind: "commit", scope: old.scope, activeFrom: old.activeFrom, clearHistory: false };
  }
  if (rule.isEnabled) return { kind: "readiness" };
  return {
    kind: "commit",
    scope: old?.scope ?? "existingAndFuture",
    activeFrom: old?.activeFrom ?? now,
    clearHistory: old !== undefined,
  };
}

/** After a readiness count: ask which captures the rule applies to, or commit when none would be touched now. */
export function scopeDecision(old: Rule | undefined, mode: ReadinessMode, count: number, now: number): ScopeDecision {
  if (count > 0) return { kind: "ask" };
  const reEnabled = mode === "reEnabled" && old !== undefined;
  return {
    kind: "commit",
    scope: reEnabled ? old.scope : "existingAndFuture",
    activeFrom: reEnabled ? old.activeFrom : now,
    clearHistory: mode === "edited",
  };
}

export function scopeImpact(
  old: Rule | undefined,
  mode: ReadinessMode,
  reply: { count: number; all: number },
): ScopeImpact {
  return {
    existing: reply.all,
    futureOnly: mode === "reEnabled" && old?.scope === "futureOnly" ? reply.count : 0,
  };
}

/** The commit after the user answered the scope question. */
export function scopeCommit(old: Rule | undefined, mode: ReadinessMode, scope: RuleScope, now: number): CommitPlan {
  const keepsStart = scope === "futureOnly" && mode === "reEnabled" && old?.scope === "futureOnly";
  return { scope, activeFrom: keepsStart && old ? old.activeFrom : now, clearHistory: mode === "edited" };
}

/** Whether the rule may be saved. */
export function isCompleteRule(rule: Rule): boolean {
  if (rule.name.trim() === "") return false;
  const { condition, action } = rule;
  if (
    (condition.kind === "sourceDomainEquals" || condition.kind === "sourceDomainContains") &&
    condition.value.trim() === ""
  ) {
    return false;
  }
  if (condition.kind === "fileSizeGreaterThanMB" && !(condition.megabytes > 0)) return false;
  if (action.kind === "moveToProject" && action.project.trim() === "") return false;
  if (action.kind === "addTag" && action.tag.trim() === "") return false;
  if (action.kind === "addToCollection" && action.collection === "") return false;
  return true;
}

export function ruleShapeLabel(shape: RuleShape): string {
  return t(`rules.shape.${shape}`);
}

export function formatLabelOf(format: RuleFormat): string {
  return FORMAT_LABELS[format];
}

/** The values a condition fills into its texts. */
export function conditionValues(condition: RuleCondition): Record<string, string> {
  switch (condition.kind) {
    case "sourceDomainEquals":
    case "sourceDomainContains":
      return { domain: condition.value || EMPTY_VALUE };
    case "isScreenshot":
      return {};
    case "formatIs":
      return { format: FORMAT_LABELS[condition.format] };
    case "shapeIs":
      return { shape: ruleShapeLabel(condition.shape) };
    case "fileSizeGreaterThanMB":
      return { megabytes: String(condition.megabytes) };
  }
}

export function conditionLine(condition: RuleCondition): string {
  return t(`rules.when.${condition.kind}`, conditionValues(condition));
}

type NamedCollection = { id: string; name: string };
type NamedProject = { id: string; name: string };

/** The action as a rule's row shows it. */
export function actionLine(action: RuleAction, collections: readonly NamedCollection[]): string {
  switch (action.kind) {
    case "moveToProject":
      return t("rules.line.moveToProject", { project: action.project });
    case "addToCollection": {
      const collection = collections.find((candidate) => candidate.id === action.collection);
      return collection
        ? t("rules.line.addToCollection", { collection: collection.name })
        : t("rules.line.addToMissingCollection");
    }
    case "addTag":
      return t("rules.line.addTag", { tag: action.tag });
    case "favourite":
      return t("rules.line.favorite");
  }
}

/** The action as the editor's summary sentence ends. */
export function actionClause(action: RuleAction, collections: readonly NamedCollection[]): string {
  switch (action.kind) {
    case "moveToProject":
      return t("rules.clause.moveToProject", { project: action.project || EMPTY_VALUE });
    case "addToCollection": {
      const name = collections.find((candidate) => candidate.id === action.collection)?.name;
      return t("rules.clause.addToCollection", { collection: name || EMPTY_VALUE });
    }
    case "addTag":
      return t("rules.clause.addTag", { tag: action.tag || EMPTY_VALUE });
    case "favourite":
      return t("rules.clause.favorite");
  }
}

export function ruleSummary(rule: Rule, collections: readonly NamedCollection[]): string {
  return t(`rules.summary.${rule.condition.kind}`, {
    ...conditionValues(rule.condition),
    action: actionClause(rule.action, collections),
  });
}

/** Why an enabled rule does nothing: its project or collection is gone. */
export function ruleProblem(
  rule: Rule,
  projects: readonly NamedProject[],
  collections: readonly NamedCollection[],
): string | null {
  const { action } = rule;
  if (action.kind === "moveToProject") {
    const exists = action.projectId
      ? projects.some((project) => project.id === action.projectId)
      : projects.some((project) => project.name === action.project);
    return exists ? null : t("rules.problem.project", { project: action.project });
  }
  if (action.kind === "addToCollection" && action.collection !== "") {
    return collections.some((collection) => collection.id === action.collection) ? null : t("rules.problem.collection");
  }
  return null;
}

export function appliedSummary(applied: number, action: RuleAction): string {
  if (applied === 0) return t("rules.applied.none");
  return tn(`rules.applied.${actionKeyOf(action.kind)}`, applied);
}

export type RuleActivity = { kind: "checking" | "applying" } | { kind: "finished"; summary: string };

export function ruleStatusText(rule: Rule, activity: RuleActivity | undefined): string {
  if (activity?.kind === "checking") return t("rules.status.checking");
  if (activity?.kind === "applying") return t("rules.status.applying");
  if (activity?.kind === "finished") return activity.summary;
  const scope = t(`rules.scopeLabel.${rule.scope}`);
  if (!rule.isEnabled) return t("rules.status.disabled", { scope });
  if (rule.appliedCount > 0) return tn("rules.status.enabledApplied", rule.appliedCount, { scope });
  return t("rules.status.enabledNone", { scope });
}

/** The line under a rule that failed on some captures; null without failures. */
export function failureLine(failures: readonly string[] | undefined): string | null {
  if (!failures || failures.length === 0) return null;
  const message = nativeText(failures[0]);
  return failures.length > 1
    ? tn("rules.failure.more", failures.length - 1, { message })
    : t("rules.failure.single", { message });
}

/**
 * The failures of a rules run that the back end sent as one text joined with "; ", one a line in their order. Every
 * failure a rule reports starts with its capture's quoted name, and a failure's own text may hold "; " elsewhere.
 */
export function ruleFailureLines(message: string): string {
  return message.split(/; (?=“)/).join("\n");
}

/** The future-only option's text in the scope question. */
export function futureOnlyText(impact: ScopeImpact): string {
  const since = impact.futureOnly;
  if (since <= 0) return t("rules.scope.futureNone");
  const first = tn("rules.scope.futureSince", since);
  const others = impact.existing - since;
  if (others <= 0) return first;
  return t("rules.scope.sentences", { first, second: tn("rules.scope.others", others) });
}

/** The megabytes field keeps digits only; the rule reads the whole number, 0 when there is none. */
export function megabytesOf(text: string): number {
  const value = Math.floor(Number(text));
  return Number.isFinite(value) && text.trim() !== "" ? Math.max(0, value) : 0;
}

export function digitsOnly(text: string): string {
  return text.replace(/\D/g, "");
}
