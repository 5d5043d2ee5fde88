// The studio's chart saved as a PNG: the SVG drawn in the preview, at twice
// its size over the dark chart background, downloaded as the workbook's title.
import { downloadBlob, safeFileName, type DownloadResult } from "../../files/download";
import { loadImage, SVG_BLOB_TYPE } from "../../engines/graphics/rasterize";

const BACKGROUND = "#1a1a2e";
const PAINT_ATTRIBUTES = ["fill", "stroke", "stop-color", "color"];

// The preview colours its text and lines with the theme's properties, which
// an SVG drawn as an image cannot read: the copy gets the colours in use.
function resolvePaint(live: SVGSVGElement, copy: SVGSVGElement): void {
  const liveAll = [live, ...live.querySelectorAll("*")];
  const copyAll = [copy, ...copy.querySelectorAll("*")];
  liveAll.forEach((el, i) => {
    const target = copyAll[i];
    if (!target) return;
    const style = getComputedStyle(el);
    for (const name of PAINT_ATTRIBUTES) {
      const given = el.getAttribute(name);
      if (given?.includes("var(")) target.setAttribute(name, style.getPropertyValue(name));
    }
    if ((el.getAttribute("style") ?? "").includes("var(")) {
      target.setAttribute("style", PAINT_ATTRIBUTES.map((n) => `${n}:${style.getPropertyValue(n)}`).join(";"));
    }
  });
}

export function serialiseChartSvg(svg: SVGSVGElement): string {
  const copy = svg.cloneNode(true) as SVGSVGElement;
  resolvePaint(svg, copy);
  return new XMLSerializer().serializeToString(copy);
}

/** The SVG drawn at twice its natural size over the chart background, as PNG bytes. */
export async function chartPngBlob(svgText: string): Promise<Blob | null> {
  const url = URL.createObjectURL(new Blob([svgText], { type: SVG_BLOB_TYPE }));
  try {
    const img = await loadImage(url);
    const canvas = document.createElement("canvas");
    canvas.width = img.naturalWidth * 2;
    canvas.height = img.naturalHeight * 2;
    const ctx = canvas.getContext("2d");
    if (!ctx || canvas.width === 0 || canvas.height === 0) return null;
    ctx.scale(2, 2);
    ctx.fillStyle = BACKGROUND;
    ctx.fillRect(0, 0, img.naturalWidth, img.naturalHeight);
    ctx.drawImage(img, 0, 0);
    return await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  } catch {
    return null;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/**
 * Saves the chart drawn inside `preview` as "<title>.png" (or "chart.png").
 * Nothing happens when no chart is drawn; null when it could not be made.
 */
export async function exportChartPng(preview: HTMLElement | null, title: string): Promise<DownloadResult | null> {
  const svg = preview?.querySelector<SVGSVGElement>(".recharts-wrapper > svg") ?? preview?.querySelector<SVGSVGElement>("svg");
  if (!svg) return null;
  const blob = await chartPngBlob(serialiseChartSvg(svg));
  if (!blob) return null;
  return downloadBlob(blob, `${safeFileName(title, "chart")}.png`);
}
