// The Rules section and its dialogs: the list of rules, the editor, the scope question and the delete question.
import "./rules.css";
export { DeleteRuleDialog } from "./DeleteRuleDialog";
export { RuleDialogs } from "./RuleDialogs";
export { RuleEditor } from "./RuleEditor";
export { RuleRow } from "./RuleRow";
export { RuleScopeDialog, type RuleScopeDialogProps } from "./RuleScopeDialog";
export { RulesSection } from "./RulesSection";
