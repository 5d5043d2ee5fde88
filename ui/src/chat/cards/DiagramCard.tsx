// A diagram the tool made, drawn from its Mermaid code. The parts are read
// once, when the card is first drawn.
import { Activity } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import { renderDiagram, type DiagramLook } from "../../engines/graphics/mermaid";
import { parseDiagramResult } from "../toolResults";
import { ChartCardFrame } from "./ChartCardFrame";

// The chat's own look, set on every render (other pages draw with theirs).
const CHAT_LOOK: DiagramLook = {
  theme: "dark",
  themeVariables: { primaryColor: "#C98A00", background: "#26241f", primaryTextColor: "#f4efe8" },
};

type Drawn = { svg: string } | { error: string } | null;

export function DiagramCard({ content }: { content: string }) {
  const [{ title, type, code }] = useState(() => parseDiagramResult(content));
  const [drawn, setDrawn] = useState<Drawn>(null);
  const body = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (code === null) return;
    let live = true;
    renderDiagram(code, CHAT_LOOK).then(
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
