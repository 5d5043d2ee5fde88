// A page of the browser journeys that hands the picture renderers of the
// spreadsheet engine to the journey, as the document exporters call them.
import { renderChartPng } from "../../../src/engines/charts";
import { rasterizeSvg, svgBlobUrl } from "../../../src/engines/graphics/rasterize";
import { renderMermaidPng, renderMermaidSvg } from "../../../src/engines/graphics/mermaidImages";

declare global {
  interface Window {
    __charts: {
      renderChartPng: typeof renderChartPng;
      renderMermaidSvg: typeof renderMermaidSvg;
      renderMermaidPng: typeof renderMermaidPng;
      rasterizeSvgText(svg: string): Promise<string | null>;
    };
  }
}

window.__charts = {
  renderChartPng,
  renderMermaidSvg,
  renderMermaidPng,
  rasterizeSvgText: (svg) => rasterizeSvg(svgBlobUrl(svg)),
};
