// Pictures for the writers: chart and diagram blocks drawn as PNG, and
// image sources read into bytes whose real type is taken from the bytes
// themselves (a source's name or a "PNG" label is not trusted).
import type { ExportBlock } from "../exportModel/model";

export interface PictureRenderers {
  chart: (config: string) => Promise<string | null>;
  diagram: (code: string) => Promise<string | null>;
}

/** The shared renderers, loaded only when an export first draws a picture. */
export const sharedRenderers: PictureRenderers = {
  chart: async (config) => (await import("../../charts/chartImage")).renderChartPng(config),
  diagram: async (code) => (await import("../../graphics/mermaidImages")).renderMermaidPng(code),
};

export type PictureMap = Map<ExportBlock, string | null>;

function collectDrawn(blocks: readonly ExportBlock[], out: ExportBlock[]): void {
  for (const b of blocks) {
    if (b.type === "chartBlock" || b.type === "diagramBlock") out.push(b);
    else if (b.type === "bulletList" || b.type === "orderedList") for (const item of b.children) collectDrawn(item.children, out);
    else if ("children" in b && b.children) collectDrawn(b.children as ExportBlock[], out);
  }
}

/**
 * PNG data URLs of every chart and diagram block, drawn one at a time in
 * document order (each drawing mounts an offscreen chart); null where one
 * cannot be drawn.
 */
export async function drawPictures(blocks: readonly ExportBlock[], renderers: PictureRenderers): Promise<PictureMap> {
  const drawn: ExportBlock[] = [];
  collectDrawn(blocks, drawn);
  const map: PictureMap = new Map();
  for (const b of drawn) {
    let url: string | null = null;
    try {
      if (b.type === "chartBlock") url = b.config.trim() === "" ? null : await renderers.chart(b.config);
      else if (b.type === "diagramBlock") url = b.diagramCode.trim() === "" ? null : await renderers.diagram(b.diagramCode);
    } catch {
      url = null;
    }
    map.set(b, url);
  }
  return map;
}

export type PictureType = "png" | "jpg" | "gif" | "bmp";

export interface PictureBytes {
  bytes: Uint8Array;
  type: PictureType;
  width: number;
  height: number;
}

function u16be(b: Uint8Array, i: number) {
  return (b[i] << 8) | b[i + 1];
}
function u32be(b: Uint8Array, i: number) {
  return ((b[i] << 24) >>> 0) + (b[i + 1] << 16) + (b[i + 2] << 8) + b[i + 3];
}
function u16le(b: Uint8Array, i: number) {
  return b[i] | (b[i + 1] << 8);
}
function i32le(b: Uint8Array, i: number) {
  return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (b[i + 3] << 24);
}

function jpegSize(b: Uint8Array): [number, number] | null {
  let i = 2;
  while (i + 9 < b.length) {
    if (b[i] !== 0xff) return null;
    const marker = b[i + 1];
    const length = u16be(b, i + 2);
    // Start-of-frame markers carry the size; C4, C8 and CC are other tables.
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      return [u16be(b, i + 7), u16be(b, i + 5)];
    }
    i += 2 + length;
  }
  return null;
}

/** The picture's type and size from its first bytes, or null when it is none the writers can embed. */
export function sniffPicture(bytes: Uint8Array): PictureBytes | null {
  const b = bytes;
  if (b.length > 24 && b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47) {
    return { bytes, type: "png", width: u32be(b, 16), height: u32be(b, 20) };
  }
  if (b.length > 4 && b[0] === 0xff && b[1] === 0xd8) {
    const size = jpegSize(b);
    return size ? { bytes, type: "jpg", width: size[0], height: size[1] } : null;
  }
  if (b.length > 10 && b[0] === 0x47 && b[1] === 0x49 && b[2] === 0x46) {
    return { bytes, type: "gif", width: u16le(b, 6), height: u16le(b, 8) };
  }
  if (b.length > 26 && b[0] === 0x42 && b[1] === 0x4d) {
    return { bytes, type: "bmp", width: Math.abs(i32le(b, 18)), height: Math.abs(i32le(b, 22)) };
  }
  return null;
}

export type FetchBytes = (src: string) => Promise<Uint8Array>;

export const fetchBytes: FetchBytes = async (src) => {
  const response = await fetch(src);
  if (!response.ok) throw new Error(`Image answered ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
};

/** The picture behind a source, or null when it cannot be read or is no picture. */
export async function readPicture(src: string, fetcher: FetchBytes = fetchBytes): Promise<PictureBytes | null> {
  if (src === "") return null;
  try {
    return sniffPicture(await fetcher(src));
  } catch {
    return null;
  }
}

export function dataUrlOf(picture: PictureBytes): string {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < picture.bytes.length; i += chunk) {
    binary += String.fromCharCode(...picture.bytes.subarray(i, i + chunk));
  }
  const mime = picture.type === "jpg" ? "image/jpeg" : `image/${picture.type}`;
  return `data:${mime};base64,${btoa(binary)}`;
}
