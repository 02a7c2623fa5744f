// The `native.` family: the back end's English messages and their texts in every language. The store-problem and
// left-in-place texts are built here, once, from each language's parts, so at run time every entry is plain text.
import { defineCatalog, mergeCatalogs, type Table } from "../../catalog";
import { de } from "./de";
import { en, type NativeTextKey } from "./en";
import { es } from "./es";
import { fr } from "./fr";
import { it } from "./it";
import { ja } from "./ja";
import { ko } from "./ko";
import type { NativeLanguage } from "./language";
import { ptBR } from "./pt-BR";
import { systemReasonsCatalog } from "./systemReasons";
import { zhCN } from "./zh-CN";

const STORES = { Settings: "settings", Metadata: "metadata", Collections: "collections", Rules: "rules" } as const;
const REASONS = { Locked: "locked", Denied: "denied", Other: "other" } as const;
const LEADS = {
  KeptOne: "keptOne",
  KeptMany: "keptMany",
  RecycledOne: "recycledOne",
  RecycledMany: "recycledMany",
} as const;

type StoreKey = `store${keyof typeof STORES}${keyof typeof REASONS}`;
type LeftKey = `projectLeft${"" | keyof typeof LEADS}${"OneFile" | "ManyFiles"}`;
export type NativeKey = `native.${NativeTextKey | StoreKey | LeftKey}`;

function tableOf(language: NativeLanguage<NativeTextKey>): Table<NativeKey> {
  const table: Record<string, string> = {};
  for (const [key, text] of Object.entries(language.texts)) table[`native.${key}`] = text;
  for (const [storeName, store] of Object.entries(STORES)) {
    for (const [reasonName, reason] of Object.entries(REASONS)) {
      table[`native.store${storeName}${reasonName}`] = language.store.frame(
        language.store.what[store],
        language.store.why[reason],
      );
    }
  }
  const left = language.leftInPlace;
  const counts = { OneFile: left.oneFile, ManyFiles: left.manyFiles };
  for (const [countName, files] of Object.entries(counts)) {
    const clause = left.clause(files);
    table[`native.projectLeft${countName}`] = clause;
    for (const [leadName, lead] of Object.entries(LEADS)) {
      table[`native.projectLeft${leadName}${countName}`] = left.join(left.lead[lead], clause);
    }
  }
  return table as Table<NativeKey>;
}

export const nativeCatalog = mergeCatalogs(
  defineCatalog(tableOf(en), {
    es: tableOf(es),
    "zh-CN": tableOf(zhCN),
    ko: tableOf(ko),
    ja: tableOf(ja),
    de: tableOf(de),
    fr: tableOf(fr),
    "pt-BR": tableOf(ptBR),
    it: tableOf(it),
  }),
  systemReasonsCatalog,
);
