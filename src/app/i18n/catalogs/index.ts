// The catalog families, in the order they are merged into each language's table.
import type { Catalog } from "../catalog";
import { containersCatalog } from "./containers";
import { contentCatalog } from "./content";
import { formatCatalog } from "./format";
import { inspectorCatalog } from "./inspector";
import { nativeCatalog } from "./native";
import { onboardingCatalog } from "./onboarding";
import { privacyCatalog } from "./privacy";
import { rulesCatalog } from "./rules";
import { shellCatalog } from "./shell";

export interface Family {
  prefix: string;
  catalog: Catalog;
}

export const FAMILIES: readonly Family[] = [
  { prefix: "format.", catalog: formatCatalog },
  { prefix: "native.", catalog: nativeCatalog },
  { prefix: "shell.", catalog: shellCatalog },
  { prefix: "content.", catalog: contentCatalog },
  { prefix: "inspector.", catalog: inspectorCatalog },
  { prefix: "containers.", catalog: containersCatalog },
  { prefix: "rules.", catalog: rulesCatalog },
  { prefix: "onboarding.", catalog: onboardingCatalog },
  { prefix: "privacy.", catalog: privacyCatalog },
];
