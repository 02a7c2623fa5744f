// The Rules section of the smart screens: its header with New Rule, then the rules or the empty state.
import { LightningIcon } from "@phosphor-icons/react";
import { ContentWorkspace, EmptyState, type ScreenProps } from "../content";
import { useI18n } from "../i18n";
import { useLibraryActions, useRules } from "../library";
import { PillButton, SectionHeader } from "../pieces";
import { RuleRow } from "./RuleRow";

export function RulesSection({ title, subtitle }: ScreenProps) {
  const { t } = useI18n();
  const { rules } = useRules();
  const { beginCreateRule } = useLibraryActions();
  return (
    <>
      <SectionHeader
        title={title}
        subtitle={subtitle}
        action={
          <PillButton
            title={t("rules.section.newRule")}
            help={t("rules.section.newRuleHelp")}
            onClick={beginCreateRule}
          />
        }
      />
      <div className="content-divider" />
      <ContentWorkspace state={rules.length === 0 ? "rules-empty" : "rules"}>
        {rules.length === 0 ? (
          <EmptyState
            icon={LightningIcon}
            title={t("rules.empty.title")}
            description={t("rules.empty.description")}
            actions={[{ title: t("rules.empty.create"), onAction: beginCreateRule }]}
          />
        ) : (
          <div className="rules">
            {rules.map((rule) => (
              <RuleRow key={rule.id} rule={rule} />
            ))}
          </div>
        )}
      </ContentWorkspace>
    </>
  );
}
