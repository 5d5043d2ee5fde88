// Mermaid text as pictures for exports, drawn by the interface's one
// diagram renderer with the light look exported files use.
import { renderDiagram, type DiagramLook } from "./mermaid";
import { rasterizeSvg, svgBlobUrl } from "./rasterize";

export const EXPORT_DIAGRAM_LOOK: DiagramLook = {
  theme: "default",
  themeVariables: { primaryColor: "#ff7a1a", background: "#ffffff", primaryTextColor: "#1e1e1e" },
  idPrefix: "export-mermaid-",
  // Pictures are rasterised, which a label drawn as HTML would prevent.
  htmlLabels: false,
};

/** The SVG text of a diagram, or null when the text is blank or cannot be drawn. */
export async function renderMermaidSvg(code: string): Promise<string | null> {
  if (code.trim() === "") return null;
  try {
    return await renderDiagram(code, EXPORT_DIAGRAM_LOOK);
  } catch {
    return null;
  }
}

/** The diagram as a PNG data URL, or null. */
export async function renderMermaidPng(code: string): Promise<string | null> {
  const svg = await renderMermaidSvg(code);
  if (svg === null) return null;
  try {
    // rasterizeSvg releases the URL whatever happens.
    return await rasterizeSvg(svgBlobUrl(svg));
  } catch {
    return null;
  }
}
