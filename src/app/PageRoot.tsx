// The page's root, from the outside in: language, theme, then the session with the live region, the screen of the
// current start-up phase and the update offer.
import { LanguageRoot, LiveRegion } from "./i18n";
import { PhaseRouter } from "./PhaseRouter";
import { SessionProvider } from "./session";
import { ThemeProvider } from "./theme";
import { UpdateOffer } from "./update";

export function PageRoot() {
  return (
    <LanguageRoot>
      {() => (
        <ThemeProvider>
          <SessionProvider>
            <LiveRegion />
            <PhaseRouter />
            <UpdateOffer />
          </SessionProvider>
        </ThemeProvider>
      )}
    </LanguageRoot>
  );
}
