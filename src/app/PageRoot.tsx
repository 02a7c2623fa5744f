// The page's root, from the outside in: language, theme, then the session's place with the live region first.
import { FramePreview } from "./preview/FramePreview";
import { LanguageRoot, LiveRegion } from "./i18n";
import { ThemeProvider } from "./theme";

export function PageRoot() {
  return (
    <LanguageRoot>
      {() => (
        <ThemeProvider>
          <LiveRegion />
          <FramePreview />
        </ThemeProvider>
      )}
    </LanguageRoot>
  );
}
