// Diagram code from the model drawn with Mermaid, loaded on first use. The
// code is the model's, so Mermaid runs in its strict mode and its picture
// passes through DOMPurify before it enters the page; the labels that
// Mermaid draws as HTML inside foreignObject are kept.
import type { Mermaid } from "mermaid";

let loading: Promise<Mermaid> | null = null;

function loadMermaid(): Promise<Mermaid> {
  loading ??= import("mermaid").then(
    ({ default: mermaid }) => {
      mermaid.initialize({
        startOnLoad: false,
        securityLevel: "strict",
        suppressErrorRendering: true,
        theme: "dark",
        themeVariables: { primaryColor: "#C98A00", background: "#26241f", primaryTextColor: "#f4efe8" },
      });
      return mermaid;
    },
    (err) => {
      loading = null;
      throw err;
    },
  );
  return loading;
}

export async function sanitizeSvg(svg: string): Promise<string> {
  const { default: DOMPurify } = await import("dompurify");
  return DOMPurify.sanitize(svg, {
    USE_PROFILES: { svg: true, svgFilters: true, html: true },
    ADD_TAGS: ["foreignObject"],
    HTML_INTEGRATION_POINTS: { foreignobject: true },
    FORBID_TAGS: ["script", "iframe", "object", "embed", "form", "input", "button", "textarea", "select"],
  });
}

export function diagramElementId(random: number = Math.random()): string {
  return `m-${random.toString(36).slice(2, 10) || "0"}`;
}

// Answers the sanitised SVG text; fails with the renderer's error.
export async function renderDiagram(code: string): Promise<string> {
  const mermaid = await loadMermaid();
  const { svg } = await mermaid.render(diagramElementId(), code);
  return sanitizeSvg(svg);
}
