// The question before a rule is deleted.
import { DangerButtons, Modal } from "../dialogs";
import { useI18n } from "../i18n";
import { useLibraryActions, type Rule } from "../library";

export function DeleteRuleDialog({ rule }: { rule: Rule }) {
  const { t } = useI18n();
  const { endDeleteRule, deleteRule } = useLibraryActions();
  return (
    <Modal className="rule-delete-dialog" labelledBy="rule-delete-title" onCancel={endDeleteRule}>
      <h2 id="rule-delete-title" className="dialog-title">
        {t("rules.delete.title", { name: rule.name })}
      </h2>
      <p className="dialog-message">{t("rules.delete.message")}</p>
      <DangerButtons
        cancelLabel={t("rules.cancel")}
        confirmLabel={t("rules.delete.confirm")}
        onCancel={endDeleteRule}
        onConfirm={() => {
          endDeleteRule();
          void deleteRule(rule);
        }}
      />
    </Modal>
  );
}
