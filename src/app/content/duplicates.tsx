// The Duplicates screen: its header with the button that compares the captures again, over the duplicates view.
import { ArrowsClockwiseIcon } from "@phosphor-icons/react";
import type { ComponentType } from "react";
import { useI18n } from "../i18n";
import { useDuplicates, useLibraryActions } from "../library";
import { PillButton, SectionHeader } from "../pieces";
import { ContentWorkspace } from "./bodies";

export interface DuplicatesScreenProps {
  title: string;
  subtitle: string;
  /** The groups of identical captures; an empty body without it. */
  view?: ComponentType;
}

export function DuplicatesScreen({ title, subtitle, view: DuplicatesView }: DuplicatesScreenProps) {
  const { t } = useI18n();
  const { duplicates } = useDuplicates();
  const { checkDuplicates } = useLibraryActions();
  return (
    <>
      <SectionHeader
        title={title}
        subtitle={subtitle}
        action={
          <PillButton
            title={t("content.duplicates.checkAgain")}
            help={t("content.duplicates.checkAgainHelp")}
            icon={ArrowsClockwiseIcon}
            isDisabled={duplicates.isChecking}
            onClick={() => void checkDuplicates(true)}
          />
        }
      />
      <div className="content-divider" />
      <ContentWorkspace state="duplicates">{DuplicatesView ? <DuplicatesView /> : null}</ContentWorkspace>
    </>
  );
}
