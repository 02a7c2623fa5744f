// The sidebar of the library window.
import "./sidebar.css";
export { SidebarPanel } from "./SidebarPanel";
export { StorageSummary } from "./StorageSummary";
