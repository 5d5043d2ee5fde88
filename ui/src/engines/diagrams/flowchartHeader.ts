// The first non-empty line decides whether a text is a flowchart the canvas
// can edit, and in which direction it is written back.
import type { FlowDirection } from "./graph";

const HEADER = /^(?:graph|flowchart)\s+(TD|TB|LR|RL|BT)/i;
const FLOWCHART_HEADER = /^(?:graph|flowchart)\s+(?:TD|TB|LR|RL|BT)\b/i;

function firstLine(text: string): string {
  for (const line of text.split("\n")) {
    const trimmed = line.trim();
    if (trimmed) return trimmed;
  }
  return "";
}

export function isFlowchart(text: string): boolean {
  return FLOWCHART_HEADER.test(firstLine(text));
}

export function flowchartDirection(text: string): FlowDirection {
  const match = HEADER.exec(firstLine(text));
  return match ? (match[1].toUpperCase() as FlowDirection) : "TD";
}

/** True when a statement is the header line the writer puts back itself. */
export function isHeaderStatement(statement: string): boolean {
  return HEADER.test(statement);
}
