// The `content.` family: one group of keys per part of the capture views.
import { mergeCatalogs } from "../../catalog";
import { backCatalog } from "./back";

export const contentCatalog = mergeCatalogs(backCatalog);
