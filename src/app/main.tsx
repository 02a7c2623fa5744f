// Page start: the browser-key guard and the keyboard-focus mark before anything is drawn, then the root providers.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles.css";
import { installBrowserKeyGuard, trackKeyboardFocus } from "./frame";
import { PageRoot } from "./PageRoot";

installBrowserKeyGuard(window);
trackKeyboardFocus(window);

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <PageRoot />
    </StrictMode>,
  );
}
