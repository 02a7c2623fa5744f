// The `containers.` family: one group of keys per part of the project, collection and source screens.
import { mergeCatalogs } from "../../catalog";
import { duplicatesCatalog } from "./duplicates";
import { collectionsCatalog } from "./collections";
import { organiseCatalog } from "./organise";
import { projectMenuCatalog } from "./projectMenu";
import { projectsCatalog } from "./projects";

export const containersCatalog = mergeCatalogs(
  organiseCatalog,
  projectMenuCatalog,
  projectsCatalog,
  collectionsCatalog,
  duplicatesCatalog,
);
