// The `containers.` family: one group of keys per part of the project, collection and source screens.
import { mergeCatalogs } from "../../catalog";
import { organiseCatalog } from "./organise";
import { projectMenuCatalog } from "./projectMenu";

export const containersCatalog = mergeCatalogs(organiseCatalog, projectMenuCatalog);
