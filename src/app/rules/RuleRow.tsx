// One rule in the Rules section: its switch, what it does, what it is doing now and what went wrong.
import { WarningIcon } from "@phosphor-icons/react";
import { useI18n } from "../i18n";
import {
  actionLine,
  conditionLine,
  failureLine,
  ruleProblem,
  ruleStatusText,
  useLibraryActions,
  useLibraryIndex,
  useLibraryModels,
  useRules,
  type Rule,
} from "../library";
import { Spinner } from "../pieces";

function WarningLine({ text }: { text: string }) {
  return (
    <p className="rule-warning">
      <WarningIcon size={13} weight="fill" aria-hidden="true" />
      <span>{text}</span>
    </p>
  );
}

export function RuleRow({ rule }: { rule: Rule }) {
  const { t } = useI18n();
  const { library } = useLibraryModels();
  const { index } = useLibraryIndex();
  const { ruleActivity, ruleFailures, isAwaitingMatchCount } = useRules();
  const { setRuleEnabled, beginEditRule, beginDeleteRule } = useLibraryActions();
  const activity = ruleActivity[rule.id];
  const isWorking = activity?.kind === "checking" || activity?.kind === "applying";
  const failure = failureLine(ruleFailures[rule.id]);
  const problem = index.hasScanned && rule.isEnabled ? ruleProblem(rule, library.projects, library.collections) : null;
  const name = rule.name;
  return (
    <article className={rule.isEnabled ? "rule-row" : "rule-row is-disabled"}>
      <button
        type="button"
        role="switch"
        className="rule-switch"
        aria-checked={rule.isEnabled}
        aria-label={t(rule.isEnabled ? "rules.row.switchOn" : "rules.row.switchOff", { name })}
        title={t(rule.isEnabled ? "rules.row.turnOff" : "rules.row.turnOn")}
        disabled={isAwaitingMatchCount(rule)}
        onClick={() => void setRuleEnabled(rule, !rule.isEnabled)}
      >
        <span className="rule-switch-knob" aria-hidden="true" />
      </button>
      <div className="rule-body">
        <h3 className="rule-name">{name}</h3>
        <p className="rule-line">{conditionLine(rule.condition)}</p>
        <p className="rule-line">{actionLine(rule.action, library.collections)}</p>
        <p className={isWorking ? "rule-status is-working" : "rule-status"} role="status">
          {isWorking && <Spinner size={11} />}
          <span>{ruleStatusText(rule, activity)}</span>
        </p>
        {!isWorking && failure && <WarningLine text={failure} />}
        {!isWorking && problem && <WarningLine text={problem} />}
      </div>
      <div className="rule-buttons">
        <button
          type="button"
          className="dialog-button"
          aria-label={t("rules.row.editLabel", { name })}
          onClick={() => beginEditRule(rule)}
        >
          {t("rules.row.edit")}
        </button>
        <button
          type="button"
          className="dialog-button is-destructive"
          aria-label={t("rules.row.deleteLabel", { name })}
          onClick={() => beginDeleteRule(rule)}
        >
          {t("rules.row.delete")}
        </button>
      </div>
    </article>
  );
}
