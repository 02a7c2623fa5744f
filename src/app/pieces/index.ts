// The small shared pieces that the sidebar, the set-up screens and the library screens are built from.
import "./pieces.css";
export { AlertLine } from "./AlertLine";
export { AppIcon, BrandLockup } from "./BrandLockup";
export { PillButton, type PillButtonProps } from "./PillButton";
export { SectionHeader, SmartPanelContext, type SectionContainer, type SectionHeaderProps } from "./SectionHeader";
export { SidebarHint, type SidebarHintProps } from "./SidebarHint";
export { SidebarRow, SidebarSectionHeader, type SidebarRowProps } from "./SidebarRow";
export { Spinner } from "./Spinner";
export { UtilityBar } from "./UtilityBar";
