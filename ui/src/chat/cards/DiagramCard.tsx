// A diagram the tool made, drawn from its Mermaid code. The parts are read
// once, when the card is first drawn.
import { Activity } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import { renderDiagram } from "../diagramRender";
import { parseDiagramResult } from "../toolResults";
import { ChartCardFrame } from "./ChartCardFrame";

type Drawn = { svg: string } | { error: string } | null;

export function DiagramCard({ content }: { content: string }) {
  const [{ title, type, code }] = useState(() => parseDiagramResult(content));
  const [drawn, setDrawn] = useState<Drawn>(null);
  const body = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (code === null) return;
    let live = true;
    renderDiagram(code).then(
      (svg) => live && setDrawn({ svg }),
      (err: unknown) => live && setDrawn({ error: err instanceof Error ? err.message : String(err) }),
    );
    return () => {
      live = false;
    };
  }, [code]);

  // The picture was sanitised when it was made; it goes in as markup.
  useEffect(() => {
    if (body.current && drawn && "svg" in drawn) body.current.innerHTML = drawn.svg;
  }, [drawn]);

  return (
    <ChartCardFrame icon={Activity} title={title} type={type}>
      {drawn && "error" in drawn ? (
        <div className="chart-card__error">Diagram render error: {drawn.error}</div>
      ) : (
        <div className="chart-card__body chart-card__body--diagram">
          {drawn ? <div ref={body} className="chart-card__svg" /> : <div className="chart-card__loading">Rendering diagram...</div>}
        </div>
      )}
    </ChartCardFrame>
  );
}
