// Flowcharts: Mermaid text drawn by the diagram renderer.
import { escapeHtml } from "../../format/escape";
import { textOr, type JsonObject } from "../../format/json";
import { blockJson } from "../../format/shapes";
import { between, blockKind, payloadOf } from "../kind";
import { createDiagramNode, DiagramNode } from "./diagramNode";

function diagramHtml(node: JsonObject): string {
  const code = escapeHtml(textOr(payloadOf(node).code, ""));
  return `<div data-type="diagram-block" data-diagram-code="${code}"><pre>${code}</pre></div>`;
}

// The Mermaid text of an element: its attribute, else a text area, an element
// carrying it, or the element's own preformatted text.
function diagramCode(el: Element): string {
  const attr = el.getAttribute("data-diagram-code");
  if (attr) return attr;
  const area = el.querySelector("textarea");
  if (area && area.textContent) return area.textContent;
  const withAttr = el.querySelector("[data-mermaid]")?.getAttribute("data-mermaid");
  if (withAttr) return withAttr;
  const pre = el.querySelector("pre");
  return ((pre ?? el).textContent ?? "").trim();
}

export const diagramKind = blockKind({
  node: DiagramNode,
  label: "Diagram",
  toHtml: diagramHtml,
  fromHtml: { dataTypes: { "diagram-block": (el) => blockJson("diagram-block", { code: diagramCode(el) }) } },
  exportForms: [
    {
      stage: "late",
      read: (el) =>
        el.hasAttribute("data-diagram-code") || el.classList.contains("diagram-block")
          ? { type: "diagramBlock", diagramCode: el.getAttribute("data-diagram-code") ?? "" }
          : null,
    },
  ],
  blockAttributes: ["data-diagram-code"],
  insert: [
    {
      key: "flowchart", title: "Flowchart", hint: "Diagram with connected nodes", icon: "◇—◇", keywords: "flowchart diagram mermaid flow boxes", category: "data", order: 190,
      build: between(() => createDiagramNode()),
    },
  ],
});
