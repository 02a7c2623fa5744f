// The page's root, from the outside in: language, theme, then the library window with the live region first.
import { LanguageRoot, LiveRegion } from "./i18n";
import { LibraryWindow } from "./library-window";
import { ThemeProvider } from "./theme";

export function PageRoot() {
  return (
    <LanguageRoot>
      {() => (
        <ThemeProvider>
          <LiveRegion />
          <LibraryWindow />
        </ThemeProvider>
      )}
    </LanguageRoot>
  );
}
