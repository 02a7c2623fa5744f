// The `content.` family: one group of keys per part of the capture views.
import { mergeCatalogs } from "../../catalog";
import { backCatalog } from "./back";
import { captureMenuCatalog } from "./captureMenu";
import { dragCatalog } from "./drag";
import { gridCatalog } from "./grid";
import { libraryCatalog } from "./library";
import { listControlsCatalog } from "./listControls";
import { recycleCatalog } from "./recycle";
import { ruleSavingCatalog } from "./ruleSaving";
import { viewCatalog } from "./view";

export const contentCatalog = mergeCatalogs(
  backCatalog,
  libraryCatalog,
  recycleCatalog,
  listControlsCatalog,
  dragCatalog,
  viewCatalog,
  gridCatalog,
  captureMenuCatalog,
  ruleSavingCatalog,
);
