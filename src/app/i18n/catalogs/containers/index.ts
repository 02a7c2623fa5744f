// The `containers.` family: one group of keys per part of the project, collection and source screens.
import { mergeCatalogs } from "../../catalog";
import { duplicatesCatalog } from "./duplicates";
import { organiseCatalog } from "./organise";
import { projectMenuCatalog } from "./projectMenu";

export const containersCatalog = mergeCatalogs(organiseCatalog, projectMenuCatalog, duplicatesCatalog);
