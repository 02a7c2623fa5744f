// The library window as the start-up phases mount it.
export { LibraryWindow, type LibraryWindowProps } from "./LibraryWindow";
