// The one Mermaid renderer of the interface. Diagram code comes from the
// model or a document, so it is never markup: Mermaid runs in its strict
// mode, and since even then it writes label text into the page as HTML
// while it measures (an inline handler there would run), every tag opener
// in the code is made plain text before Mermaid sees it. The picture it
// answers passes through DOMPurify before it enters the page.
//
// Mermaid's configuration is global, so each render sets it again and the
// renders run one at a time: a preview never draws with an export's theme.
import type { Mermaid, MermaidConfig } from "mermaid";

export interface DiagramLook {
  theme?: MermaidConfig["theme"];
  themeVariables?: Record<string, string>;
  /** Starts the element id of each render ("m-" when absent). */
  idPrefix?: string;
  /**
   * False draws labels as SVG text instead of HTML in a foreignObject: a
   * picture with a foreignObject cannot be read back from a canvas.
   */
  htmlLabels?: boolean;
}

let loading: Promise<Mermaid> | null = null;

function loadMermaid(): Promise<Mermaid> {
  loading ??= import("mermaid").then(
    ({ default: mermaid }) => mermaid,
    (err) => {
      loading = null;
      throw err;
    },
  );
  return loading;
}

// "<br>" line breaks and single-word "<<interface>>" annotations are
// Mermaid syntax without attributes; any other "<" that would open a tag,
// comment or declaration becomes Mermaid's own "#lt;" entity, drawn as "<".
const TAG_OPENER = /<br\s*\/?>|<<\w+>>|<(?=[A-Za-z/!?])/gi;

export function plainDiagramCode(code: string): string {
  return code.replace(TAG_OPENER, (m) => (m.length > 1 ? m : "#lt;"));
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

export function diagramElementId(random: number = Math.random(), prefix = "m-"): string {
  return `${prefix}${random.toString(36).slice(2, 10) || "0"}`;
}

let queue: Promise<unknown> = Promise.resolve();

// Runs after every earlier render has finished, whatever its outcome.
function inTurn<T>(step: () => Promise<T>): Promise<T> {
  const run = queue.then(step, step);
  queue = run.catch(() => {});
  return run;
}

// Answers the sanitised SVG text; fails with the renderer's error.
export async function renderDiagram(code: string, look: DiagramLook = {}): Promise<string> {
  const mermaid = await loadMermaid();
  const svg = await inTurn(async () => {
    mermaid.initialize({
      startOnLoad: false,
      suppressErrorRendering: true,
      theme: look.theme ?? "default",
      themeVariables: look.themeVariables ?? {},
      ...(look.htmlLabels === undefined ? {} : { htmlLabels: look.htmlLabels, flowchart: { htmlLabels: look.htmlLabels } }),
      // Last, so no caller and no directive in the code can loosen it.
      securityLevel: "strict",
    });
    return (await mermaid.render(diagramElementId(Math.random(), look.idPrefix), plainDiagramCode(code))).svg;
  });
  return sanitizeSvg(svg);
}
