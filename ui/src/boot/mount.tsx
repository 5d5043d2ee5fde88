// Mounts the interface into #root. The bridge object is settled first
// (importing the api layer does it), so every module that looks for it
// finds it.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import "../api";
import { Interface } from "./interface";

export function mountInterface(root: HTMLElement | null = document.getElementById("root")): void {
  if (!root) return;
  createRoot(root).render(
    <StrictMode>
      <Interface />
    </StrictMode>,
  );
}
