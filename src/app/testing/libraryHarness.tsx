// Renders screens of the library window over the fake back end, with the hub and navigation at hand for the test.
import { render, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { expect } from "vitest";
import { NavigationProvider, useNavigation, type Navigation } from "../frame";
import { LanguageRoot } from "../i18n";
import { LibraryProvider } from "../library";
import { useWholeLibrary, type WholeLibrary } from "./wholeLibrary";

export const WAIT = { timeout: 10_000 };

export interface Harness {
  hub(): WholeLibrary;
  navigation(): Navigation;
}

/** Mounts the children inside the hub and waits until the library has been scanned and the Screenshots opened. */
export async function renderLibrary(children: ReactNode): Promise<Harness> {
  const seen: { hub: WholeLibrary | null; navigation: Navigation | null } = { hub: null, navigation: null };
  function Probe() {
    seen.hub = useWholeLibrary();
    seen.navigation = useNavigation();
    return null;
  }
  render(
    <LanguageRoot>
      {() => (
        <NavigationProvider>
          <LibraryProvider>
            <Probe />
            {children}
          </LibraryProvider>
        </NavigationProvider>
      )}
    </LanguageRoot>,
  );
  const harness: Harness = {
    hub: () => seen.hub as WholeLibrary,
    navigation: () => seen.navigation as Navigation,
  };
  await waitFor(() => expect(seen.hub?.index.hasScanned && seen.hub.screenshots.hasOpened).toBe(true), WAIT);
  return harness;
}
