// The question asked when a rule would act on captures already in the library: existing and future captures, or
// future ones only.
import { useState } from "react";
import { Modal, radioGroupKeys, radioTabIndex } from "../dialogs";
import { useI18n } from "../i18n";
import { futureOnlyText, useLibraryActions, type Rule, type RuleScope, type ScopeImpact } from "../library";

export interface RuleScopeDialogProps {
  rule: Rule;
  impact: ScopeImpact;
}

export function RuleScopeDialog({ rule, impact }: RuleScopeDialogProps) {
  const { t, tn } = useI18n();
  const { confirmRuleScope, cancelRuleScope } = useLibraryActions();
  const [chosen, setChosen] = useState<RuleScope | null>(null);
  const options: { scope: RuleScope; title: string; text: string }[] = [
    {
      scope: "existingAndFuture",
      title: t("rules.scope.existingTitle"),
      text: tn("rules.scope.existingText", impact.existing),
    },
    { scope: "futureOnly", title: t("rules.scope.futureTitle"), text: futureOnlyText(impact) },
  ];
  const cancel = () => {
    setChosen(null);
    cancelRuleScope(rule);
  };
  const confirm = () => {
    if (!chosen) return;
    setChosen(null);
    void confirmRuleScope(rule, chosen);
  };
  return (
    <Modal className="rule-scope-dialog" labelledBy="rule-scope-title" onCancel={cancel}>
      <h2 id="rule-scope-title" className="dialog-title">
        {t("rules.scope.title")}
      </h2>
      <p className="dialog-message">{tn("rules.scope.message", impact.existing)}</p>
      <div
        className="rule-scope-options"
        role="radiogroup"
        aria-label={t("rules.scope.groupLabel")}
        onKeyDown={radioGroupKeys}
      >
        {options.map((option, index) => {
          const checked = chosen === option.scope;
          return (
            <button
              key={option.scope}
              type="button"
              role="radio"
              className={checked ? "rule-scope-option is-on" : "rule-scope-option"}
              aria-checked={checked}
              tabIndex={radioTabIndex(checked, index === 0, chosen !== null)}
              onClick={() => setChosen(option.scope)}
            >
              <span className="rule-scope-mark" aria-hidden="true" />
              <span className="rule-scope-text">
                <strong>{option.title}</strong>
                <span>{option.text}</span>
              </span>
            </button>
          );
        })}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="dialog-button" onClick={cancel}>
          {t("rules.cancel")}
        </button>
        <button type="button" className="dialog-button is-primary" disabled={chosen === null} onClick={confirm}>
          {t("rules.editor.save")}
        </button>
      </div>
    </Modal>
  );
}
