// The rendered view of a diagram the canvas cannot edit. Drawing goes
// through the interface's one Mermaid renderer, which loads Mermaid on first
// use and sanitises the picture.
import { useEffect, useRef } from "react";

import type { DiagramLook } from "../graphics/mermaid";
import { useDiagramDrawing } from "../graphics/useDiagramDrawing";

const PREVIEW_LOOK: DiagramLook = {
  theme: "dark",
  themeVariables: { primaryColor: "#6b7490", background: "#1e2a35", primaryTextColor: "#e8ecf4" },
  idPrefix: "mermaid-preview-",
};

export function MermaidPreview({ code }: { code: string }) {
  const drawn = useDiagramDrawing(code, PREVIEW_LOOK);
  const box = useRef<HTMLDivElement>(null);
  const blank = code.trim() === "";

  const shown = drawn && drawn.code === code ? drawn : null;

  // The picture was sanitised by the renderer; it goes in as markup.
  useEffect(() => {
    if (box.current) box.current.innerHTML = shown && "svg" in shown ? shown.svg : "";
  }, [shown]);

  if (blank) return null;
  if (shown && "error" in shown) {
    return (
      <div className="diagram-mermaid-error" role="alert">
        <strong>This diagram can't be rendered.</strong>
        <pre>{shown.error}</pre>
        <p>Fix the code in the Code view. Visual (drag) editing supports flowcharts only.</p>
      </div>
    );
  }
  return <div ref={box} className="diagram-mermaid-preview" />;
}
