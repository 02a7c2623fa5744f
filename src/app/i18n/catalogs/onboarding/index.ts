// The `onboarding.` family: the welcome story, the folder set-up and the folder-unavailable screen.
import { mergeCatalogs } from "../../catalog";
import { explorerCatalog } from "./explorer";
import { sessionCatalog } from "./session";
import { setupCatalog } from "./setup";
import { storyCatalog } from "./story";

export const onboardingCatalog = mergeCatalogs(sessionCatalog, storyCatalog, setupCatalog, explorerCatalog);
