// Page start: the browser-key guard before anything is drawn, then the root providers.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles.css";
import { installBrowserKeyGuard } from "./frame";
import { PageRoot } from "./PageRoot";

installBrowserKeyGuard(window);

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <PageRoot />
    </StrictMode>,
  );
}
