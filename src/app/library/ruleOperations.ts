// The data hub's rule operations: the editor, the save protocol with its readiness polling and scope question,
// switching rules on and off, deleting them, and each rule's activity line.
import { useCallback, useEffect, useMemo, useRef, useState, type MutableRefObject } from "react";
import { hasBackEnd, invoke } from "../bridge";
import { nativeText, t } from "../i18n";
import {
  appliedSummary,
  readinessMode,
  saveDecision,
  scopeCommit,
  scopeDecision,
  scopeImpact,
  type CommitPlan,
  type ReadinessMode,
  type ReadinessReply,
  type RuleActivity,
  type ScopeImpact,
} from "./models";
import type { Rule, RuleScope } from "./types";

const READINESS_POLL_MS = 400;
const FINISHED_SHOWN_MS = 5_000;
const ACTION_NEEDED = "Action needed";

export interface RuleEditorTarget {
  /** The rule being edited, or null for a new one. */
  rule: Rule | null;
}

export interface RuleScopeQuestion {
  rule: Rule;
  request: ReadinessMode;
  impact: ScopeImpact;
}

/** What the rule screens show: the activity lines and the open dialogs. */
export interface RuleState {
  ruleActivity: Readonly<Record<string, RuleActivity>>;
  ruleEditor: RuleEditorTarget | null;
  ruleScope: RuleScopeQuestion | null;
  ruleToDelete: Rule | null;
  isAwaitingMatchCount(rule: Rule): boolean;
}

export interface RuleActions {
  beginCreateRule(): void;
  beginEditRule(rule: Rule): void;
  endRuleEditor(): void;
  /** Null when saved, asked or abandoned; else the translated text for the editor. */
  saveRule(rule: Rule): Promise<string | null>;
  confirmRuleScope(rule: Rule, scope: RuleScope): Promise<void>;
  cancelRuleScope(rule: Rule): void;
  setRuleEnabled(rule: Rule, enabled: boolean): Promise<void>;
  beginDeleteRule(rule: Rule): void;
  endDeleteRule(): void;
  deleteRule(rule: Rule): Promise<void>;
}

export interface RuleOperationsDeps {
  alive: MutableRefObject<boolean>;
  rules: readonly Rule[];
  reloadRules(): Promise<void>;
  reloadMetadata(): Promise<void>;
  reloadCollections(): Promise<void>;
  showError(text: string): void;
  showNotice(title: string, message: string): void;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function ignore(): void {}

function wait(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export function useRuleOperations(deps: RuleOperationsDeps): { state: RuleState; actions: RuleActions } {
  const { alive, rules } = deps;
  const [ruleActivity, setActivityMap] = useState<Readonly<Record<string, RuleActivity>>>({});
  const [ruleEditor, setRuleEditor] = useState<RuleEditorTarget | null>(null);
  const [ruleScope, setRuleScope] = useState<RuleScopeQuestion | null>(null);
  const [deleteId, setDeleteId] = useState<string | null>(null);
  const [awaitedId, setAwaitedId] = useState<string | null>(null);

  const depsRef = useRef(deps);
  depsRef.current = deps;
  const rulesRef = useRef(rules);
  rulesRef.current = rules;
  // The readiness check being followed; a later one, or closing the editor, replaces it and the earlier loop stops.
  const marker = useRef<{ id: string } | null>(null);
  const ruleScopeRef = useRef(ruleScope);
  ruleScopeRef.current = ruleScope;
  const clearTimers = useRef(new Map<string, ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const timers = clearTimers.current;
    return () => {
      for (const timer of timers.values()) clearTimeout(timer);
      timers.clear();
    };
  }, []);

  const setActivity = useCallback(
    (id: string, activity: RuleActivity | null) => {
      const timers = clearTimers.current;
      const pending = timers.get(id);
      if (pending !== undefined) clearTimeout(pending);
      timers.delete(id);
      if (!alive.current) return;
      setActivityMap((current) => {
        if (activity === null) {
          if (!(id in current)) return current;
          const next = { ...current };
          delete next[id];
          return next;
        }
        return { ...current, [id]: activity };
      });
      if (activity?.kind === "finished") {
        timers.set(
          id,
          setTimeout(() => {
            timers.delete(id);
            if (alive.current) setActivityMap(({ [id]: _gone, ...rest }) => rest);
          }, FINISHED_SHOWN_MS),
        );
      }
    },
    [alive],
  );

  const oldRule = (id: string) => rulesRef.current.find((candidate) => candidate.id === id);

  const commit = useCallback(
    async (rule: Rule, plan: CommitPlan): Promise<string | null> => {
      const sent: Rule = { ...rule, name: rule.name.trim(), scope: plan.scope, activeFrom: plan.activeFrom };
      if (sent.isEnabled) setActivity(sent.id, { kind: "applying" });
      const d = depsRef.current;
      try {
        const reply = await invoke("rules_commit", { rule: sent, clearHistory: plan.clearHistory });
        if (!alive.current) return null;
        setRuleEditor(null);
        setRuleScope(null);
        await d.reloadRules().catch(ignore);
        const applied = reply?.applied ?? 0;
        const failures = reply?.failures ?? [];
        if (sent.isEnabled) {
          if (applied === 0 && failures.length > 0) setActivity(sent.id, null);
          else setActivity(sent.id, { kind: "finished", summary: appliedSummary(applied, sent.action) });
        }
        if (failures.length > 0) {
          const text = failures.join("\n");
          if (reply.failureTitle === ACTION_NEEDED) d.showNotice(ACTION_NEEDED, text);
          else d.showError(text);
        }
        if (applied > 0) {
          d.reloadMetadata().catch(ignore);
          d.reloadCollections().catch(ignore);
        }
        return null;
      } catch (error) {
        setActivity(sent.id, null);
        return nativeText(errorText(error));
      }
    },
    [alive, setActivity],
  );

  // Asks how many captures the rule would act on now, waiting while a scan runs; then asks the scope or commits.
  const readinessFlow = useCallback(
    async (rule: Rule): Promise<string | null> => {
      const old = oldRule(rule.id);
      const mode = readinessMode(old, rule);
      const token = { id: rule.id };
      marker.current = token;
      // Replaced by another rule's check: this rule no longer shows as checking.
      const replaced = () => {
        if (marker.current === token || !alive.current) return false;
        if (marker.current?.id !== rule.id) {
          setActivity(rule.id, null);
          setAwaitedId((current) => (current === rule.id ? null : current));
        }
        return true;
      };
      for (;;) {
        let reply: ReadinessReply;
        try {
          reply = await invoke("rules_readiness", { rule: { ...rule, name: rule.name.trim() }, mode });
        } catch (error) {
          reply = { status: "failed", reason: nativeText(errorText(error)) };
        }
        if (!alive.current || replaced()) return null;
        if (reply.status === "waiting") {
          setAwaitedId(rule.id);
          setActivity(rule.id, { kind: "checking" });
          await wait(READINESS_POLL_MS);
          if (!alive.current || replaced()) return null;
          continue;
        }
        marker.current = null;
        setAwaitedId(null);
        setActivity(rule.id, null);
        if (reply.status === "failed") return nativeText(reply.reason);
        const now = Date.now();
        const decision = scopeDecision(old, mode, reply.count, now);
        if (decision.kind === "ask") {
          setRuleEditor(null);
          setRuleScope({ rule, request: mode, impact: scopeImpact(old, mode, reply) });
          return null;
        }
        return commit(rule, decision);
      }
    },
    [alive, commit, setActivity],
  );

  const saveRule = useCallback(
    async (rule: Rule): Promise<string | null> => {
      if (rule.name.trim() === "") return t("content.library.ruleNameMissing");
      if (!hasBackEnd()) return t("content.library.rulesNeedApp");
      const decision = saveDecision(oldRule(rule.id), rule, Date.now());
      if (decision.kind === "readiness") return readinessFlow(rule);
      return commit(rule, decision);
    },
    [commit, readinessFlow],
  );

  const endRuleEditor = useCallback(() => {
    const waiting = marker.current;
    if (waiting) {
      marker.current = null;
      setActivity(waiting.id, null);
      setAwaitedId(null);
    }
    setRuleEditor(null);
  }, [setActivity]);

  const confirmRuleScope = useCallback(
    async (rule: Rule, scope: RuleScope) => {
      const question = ruleScopeRef.current;
      const mode = question?.rule.id === rule.id ? question.request : readinessMode(oldRule(rule.id), rule);
      const failure = await commit(rule, scopeCommit(oldRule(rule.id), mode, scope, Date.now()));
      if (failure) depsRef.current.showError(failure);
    },
    [commit],
  );

  const cancelRuleScope = useCallback(
    (rule: Rule) => {
      const question = ruleScopeRef.current;
      setRuleScope(null);
      if (question?.request === "reEnabled") setActivity(rule.id, null);
      else setRuleEditor({ rule });
    },
    [setActivity],
  );

  // Switching off and deleting skip the readiness check: the command, then the list again.
  const changeRule = useCallback(
    async (cmd: "rules_disable" | "rules_delete", rule: Rule) => {
      const d = depsRef.current;
      setActivity(rule.id, null);
      try {
        await invoke(cmd, { id: rule.id });
        await d.reloadRules().catch(ignore);
      } catch (error) {
        d.showError(errorText(error));
      }
    },
    [setActivity],
  );

  const setRuleEnabled = useCallback(
    async (rule: Rule, enabled: boolean) => {
      if (!hasBackEnd()) return;
      const d = depsRef.current;
      if (enabled) {
        const failure = await readinessFlow({ ...rule, isEnabled: true });
        if (failure) d.showError(failure);
        return;
      }
      await changeRule("rules_disable", rule);
    },
    [readinessFlow, changeRule],
  );

  const deleteRule = useCallback(
    async (rule: Rule) => {
      if (hasBackEnd()) await changeRule("rules_delete", rule);
    },
    [changeRule],
  );

  const ruleToDelete = deleteId === null ? null : (rules.find((rule) => rule.id === deleteId) ?? null);

  const isAwaitingMatchCount = useCallback((rule: Rule) => awaitedId === rule.id, [awaitedId]);
  const state = useMemo<RuleState>(
    () => ({ ruleActivity, ruleEditor, ruleScope, ruleToDelete, isAwaitingMatchCount }),
    [ruleActivity, ruleEditor, ruleScope, ruleToDelete, isAwaitingMatchCount],
  );
  const actions: RuleActions = {
    beginCreateRule: () => setRuleEditor({ rule: null }),
    beginEditRule: (rule) => setRuleEditor({ rule }),
    endRuleEditor,
    saveRule,
    confirmRuleScope,
    cancelRuleScope,
    setRuleEnabled,
    beginDeleteRule: (rule) => setDeleteId(rule.id),
    endDeleteRule: () => setDeleteId(null),
    deleteRule,
  };
  return { state, actions };
}
