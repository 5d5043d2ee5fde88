// A diagram element's drawing. The interface's one Mermaid renderer loads
// Mermaid on first use, keeps labels plain text and sanitises the picture.
import { useEffect, useRef } from "react";

import { useDiagramDrawing } from "../../../graphics/useDiagramDrawing";
import { FLOWCHART_LOOK } from "../diagram/useFlowchartDrawing";

export function MermaidView({ code }: { code: string }) {
  const drawn = useDiagramDrawing(code, FLOWCHART_LOOK);
  const box = useRef<HTMLDivElement>(null);
  const blank = code.trim() === "";

  const shown = drawn && drawn.code === code ? drawn : null;
  const svg = shown && "svg" in shown ? shown.svg : "";

  // The picture was sanitised by the renderer; it goes in as markup.
  useEffect(() => {
    if (box.current) box.current.innerHTML = svg;
  }, [svg]);

  if (shown && "error" in shown) {
    return <div className="canvas-mermaid__error">Diagram error: {shown.error}</div>;
  }
  if (svg !== "") return <div ref={box} className="canvas-mermaid" />;
  return <div className="canvas-mermaid__note">{blank ? "Empty diagram" : "Rendering diagram…"}</div>;
}
