// The `inspector.` family: one group of keys per part of the inspector.
import { mergeCatalogs } from "../../catalog";
import { describeCatalog } from "./describe";

export const inspectorCatalog = mergeCatalogs(describeCatalog);
