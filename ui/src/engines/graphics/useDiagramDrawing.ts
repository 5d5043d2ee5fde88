// A Mermaid text drawn through the one shared renderer (loaded on first
// use, its picture sanitised). A drawing that finishes after the text has
// changed again is dropped; blank text draws nothing.
import { useEffect, useState } from "react";

import { renderDiagram, type DiagramLook } from "./mermaid";

export type DiagramDrawing = { code: string; svg: string } | { code: string; error: string };

/** The newest finished drawing, which may be of an older text (compare `code`); null for blank text. */
export function useDiagramDrawing(code: string, look: DiagramLook): DiagramDrawing | null {
  const [drawn, setDrawn] = useState<DiagramDrawing | null>(null);
  const blank = code.trim() === "";
  useEffect(() => {
    if (blank) return;
    let current = true;
    renderDiagram(code, look).then(
      (svg) => current && setDrawn({ code, svg }),
      (err: unknown) => current && setDrawn({ code, error: err instanceof Error ? err.message : String(err) }),
    );
    return () => {
      current = false;
    };
  }, [code, blank, look]);
  return blank ? null : drawn;
}
