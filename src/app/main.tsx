// Page start: the root providers around the screen the page shows.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { ThemeProvider } from "./theme";
import "./styles.css";

function Placeholder() {
  return (
    <main className="placeholder">
      <h1>Glimbra Pro</h1>
    </main>
  );
}

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <ThemeProvider>
        <Placeholder />
      </ThemeProvider>
    </StrictMode>,
  );
}
