// Starts the interface: global error reporting, the stored font size,
// then the shell inside the history router. The bridge object is settled
// first (importing the api layer does it), so every module that looks for
// it finds it.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";

import "../api";
import { App } from "../shell/App";
import { installGlobalErrorHandlers } from "../shell/errorHandlers";
import { applyFontSize, getFontSize } from "../shell/fontSize";

export function mountInterface(root: HTMLElement | null = document.getElementById("root")): void {
  installGlobalErrorHandlers();
  applyFontSize(getFontSize());
  if (!root) return;
  createRoot(root).render(
    <StrictMode>
      <BrowserRouter>
        <App />
      </BrowserRouter>
    </StrictMode>,
  );
}
