// The drawing of a flowchart block's code. While a newer text is being
// drawn the last picture stays, so typing does not flicker.
import type { DiagramLook } from "../../../graphics/mermaid";
import { useDiagramDrawing, type DiagramDrawing } from "../../../graphics/useDiagramDrawing";

export const FLOWCHART_LOOK: DiagramLook = {
  theme: "dark",
  themeVariables: { primaryColor: "#C98A00", background: "#26241f", primaryTextColor: "#f4efe8" },
  idPrefix: "mermaid-",
};

export type FlowchartDrawing = DiagramDrawing;

export function useFlowchartDrawing(code: string): FlowchartDrawing | null {
  return useDiagramDrawing(code, FLOWCHART_LOOK);
}
