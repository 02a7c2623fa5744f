// The `inspector.` family: one group of keys per part of the inspector.
import { mergeCatalogs } from "../../catalog";
import { describeCatalog } from "./describe";
import { panelCatalog } from "./panel";

export const inspectorCatalog = mergeCatalogs(describeCatalog, panelCatalog);
