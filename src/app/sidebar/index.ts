// The sidebar of the library window.
import "./sidebar.css";
export { SidebarPanel, type SidebarPanelProps } from "./SidebarPanel";
export { StorageSummary } from "./StorageSummary";
