// The rendered view of a diagram the canvas cannot edit. Drawing goes
// through the interface's one Mermaid renderer, which loads Mermaid on first
// use and sanitises the picture.
import { useEffect, useRef, useState } from "react";

import { renderDiagram, type DiagramLook } from "../../graphics/mermaid";

const PREVIEW_LOOK: DiagramLook = {
  theme: "dark",
  themeVariables: { primaryColor: "#6b7490", background: "#1e2a35", primaryTextColor: "#e8ecf4" },
  idPrefix: "mermaid-preview-",
};

type Drawn = { code: string; svg: string } | { code: string; error: string };

export function MermaidPreview({ code }: { code: string }) {
  const [drawn, setDrawn] = useState<Drawn | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const blank = code.trim() === "";

  useEffect(() => {
    if (blank) return;
    let current = true;
    renderDiagram(code, PREVIEW_LOOK).then(
      (svg) => current && setDrawn({ code, svg }),
      (err: unknown) => current && setDrawn({ code, error: err instanceof Error ? err.message : String(err) }),
    );
    // A render for a text that has changed meanwhile is dropped.
    return () => {
      current = false;
    };
  }, [code, blank]);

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
