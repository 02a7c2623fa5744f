// The theme module: the appearance choice and the page's and window's theme.
export { ThemeProvider, useTheme, type ThemeContextValue } from "./ThemeProvider";
export { PREFERENCES, normalizePreference, type Preference } from "./preference";
