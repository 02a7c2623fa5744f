// The rule dialogs the hub asks for: the editor (mounted anew per rule), the scope question and the delete question.
import { useRules } from "../library";
import { DeleteRuleDialog } from "./DeleteRuleDialog";
import { RuleEditor } from "./RuleEditor";
import { RuleScopeDialog } from "./RuleScopeDialog";

export function RuleDialogs() {
  const { ruleEditor, ruleScope, ruleToDelete } = useRules();
  return (
    <>
      {ruleEditor && <RuleEditor key={ruleEditor.rule?.id ?? "new"} rule={ruleEditor.rule} />}
      {ruleScope && (
        <RuleScopeDialog
          key={`${ruleScope.rule.id}:${ruleScope.impact.existing}:${ruleScope.impact.futureOnly}`}
          rule={ruleScope.rule}
          impact={ruleScope.impact}
        />
      )}
      {ruleToDelete && <DeleteRuleDialog rule={ruleToDelete} />}
    </>
  );
}
