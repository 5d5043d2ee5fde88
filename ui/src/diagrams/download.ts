// A diagram or chart handed to the user as a PNG or SVG file.
import { downloadBlob, type DownloadResult } from "../files/download";
import { renderChartPng } from "../engines/charts";
import { renderMermaidPng, renderMermaidSvg } from "../engines/graphics/mermaidImages";
import type { ChartConfig } from "../engines/charts";
import { dataUrlToBlob, imageBaseName, SVG_FILE_TYPE } from "./model";

export type ImageFormat = "png" | "svg";

export type ExportOutcome =
  | { ok: true; result: DownloadResult }
  | { ok: false; title: string; error: unknown };

export interface ExportSource {
  title: string;
  chart: ChartConfig | null;
  code: string;
}

export interface ExportDeps {
  renderChartPng: (config: string) => Promise<string | null>;
  renderMermaidPng: (code: string) => Promise<string | null>;
  renderMermaidSvg: (code: string) => Promise<string | null>;
  download: (blob: Blob, name: string) => Promise<DownloadResult>;
}

const defaultDeps: ExportDeps = { renderChartPng, renderMermaidPng, renderMermaidSvg, download: (b, n) => downloadBlob(b, n) };

export const NO_OUTPUT = "Rendering returned no output";

export async function exportImage(source: ExportSource, format: ImageFormat, deps: ExportDeps = defaultDeps): Promise<ExportOutcome> {
  const name = `${imageBaseName(source.title)}.${format}`;
  try {
    if (format === "svg") {
      const svg = await deps.renderMermaidSvg(source.code);
      if (!svg) return { ok: false, title: "Couldn't render SVG", error: new Error(NO_OUTPUT) };
      return { ok: true, result: await deps.download(new Blob([svg], { type: SVG_FILE_TYPE }), name) };
    }
    const url = source.chart ? await deps.renderChartPng(JSON.stringify(source.chart)) : await deps.renderMermaidPng(source.code);
    if (!url) return { ok: false, title: "Couldn't render image", error: new Error(NO_OUTPUT) };
    return { ok: true, result: await deps.download(dataUrlToBlob(url), name) };
  } catch (error) {
    return { ok: false, title: "Export failed", error };
  }
}
