// The `shell.` family: one group of keys per part of the frame.
import { mergeCatalogs } from "../../catalog";
import { announceCatalog } from "./announce";
import { editMenuCatalog } from "./editMenu";
import { frameCatalog } from "./frame";
import { piecesCatalog } from "./pieces";
import { settingsCatalog } from "./settings";
import { sidebarCatalog } from "./sidebar";
import { updateCatalog } from "./update";

export const shellCatalog = mergeCatalogs(
  frameCatalog,
  piecesCatalog,
  announceCatalog,
  sidebarCatalog,
  updateCatalog,
  settingsCatalog,
  editMenuCatalog,
);
