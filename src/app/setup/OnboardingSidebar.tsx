// The folder set-up's sidebar: the library's rows, waiting for a Glimbra folder, and the way to Settings.
import { FolderSimpleIcon, GearSixIcon, HardDriveIcon, SquaresFourIcon, StackIcon } from "@phosphor-icons/react";
import { useI18n } from "../i18n";
import { BrandLockup, SidebarRow } from "../pieces";

export interface OnboardingSidebarProps {
  settingsShown: boolean;
  showSetup: () => void;
  showSettings: () => void;
}

export function OnboardingSidebar({ settingsShown, showSetup, showSettings }: OnboardingSidebarProps) {
  const { t } = useI18n();
  const needsFolder = t("onboarding.needsGlimbraFolder");
  return (
    <nav className="onboarding-sidebar" aria-label="Glimbra Pro">
      <div className="onboarding-sidebar__brand">
        <BrandLockup wordmarkHeight={18} />
      </div>
      <div className="onboarding-sidebar__rows">
        <SidebarRow
          title={t("onboarding.sidebar.library")}
          icon={SquaresFourIcon}
          isSelected={!settingsShown}
          onSelect={showSetup}
        />
        <SidebarRow
          title={t("onboarding.sidebar.projects")}
          icon={FolderSimpleIcon}
          isDisabled
          help={needsFolder}
          onSelect={showSetup}
        />
        <SidebarRow
          title={t("onboarding.sidebar.collections")}
          icon={StackIcon}
          isDisabled
          help={needsFolder}
          onSelect={showSetup}
        />
        <SidebarRow
          title={t("onboarding.sidebar.settings")}
          icon={GearSixIcon}
          isSelected={settingsShown}
          help={t("onboarding.sidebar.settingsHelp")}
          onSelect={showSettings}
        />
      </div>
      <div className="onboarding-sidebar__storage">
        <HardDriveIcon size={16} aria-hidden="true" />
        <span>{t("onboarding.sidebar.nothingIndexed")}</span>
      </div>
    </nav>
  );
}
