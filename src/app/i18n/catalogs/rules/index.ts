// The `rules.` family: how rules are described, and the screens that list, edit and save them.
import { mergeCatalogs } from "../../catalog";
import { describeCatalog } from "./describe";
import { screensCatalog } from "./screens";

export const rulesCatalog = mergeCatalogs(describeCatalog, screensCatalog);
