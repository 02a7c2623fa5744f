// Renders components inside the page's providers, as the page root does, for component tests.
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { LanguageRoot, LiveRegion } from "../i18n";
import { SessionProvider, useSession, type Session } from "../session";
import { ThemeProvider } from "../theme";

/** Inside language, theme and session, with the live region first. */
export function renderInSession(children: ReactNode) {
  return render(
    <LanguageRoot>
      {() => (
        <ThemeProvider>
          <SessionProvider>
            <LiveRegion />
            {children}
          </SessionProvider>
        </ThemeProvider>
      )}
    </LanguageRoot>,
  );
}

/** Keeps the latest session value where a test can reach it. */
export function SessionProbe({ into }: { into: { current: Session | null } }) {
  into.current = useSession();
  return null;
}
