// The image block's pure rules: the extension sent to
// save_image, the picture type read back, the layouts and their placement.
import type { CSSProperties } from "react";

import type { JsonObject } from "../../format/json";
import { drawnLayout, freePositionOf, type BlockLayout, type FreePosition } from "../frame/placement";

export const IMAGE_MIN_WIDTH = 80;
export const IMAGE_MAX_WIDTH = 900;

export const IMAGE_LAYOUTS: ReadonlyArray<{ layout: BlockLayout; label: string; title: string }> = [
  { layout: "inline", label: "Inline", title: "Inline" },
  { layout: "wrap-left", label: "Wrap ←", title: "Wrap left" },
  { layout: "wrap-right", label: "Wrap →", title: "Wrap right" },
  { layout: "full-width", label: "Full", title: "Full width" },
  { layout: "free", label: "Free", title: "Free position" },
];

/** The text after the last "." of a file name, lower-cased; no "." gives the whole name, nothing gives "png". */
export function extensionOf(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  const ext = (dot < 0 ? fileName : fileName.slice(dot + 1)).toLowerCase();
  return ext === "" ? "png" : ext;
}

const TYPES: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  svg: "image/svg+xml",
};

/** The picture type of a saved file, from its path's extension. */
export function pictureType(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
  const dot = name.lastIndexOf(".");
  if (dot < 0) return "application/octet-stream";
  return TYPES[name.slice(dot + 1).toLowerCase()] ?? "application/octet-stream";
}

/** The Base64 part of a data URL, or null when it has no ",". */
export function base64OfDataUrl(dataUrl: string): string | null {
  const comma = dataUrl.indexOf(",");
  return comma < 0 ? null : dataUrl.slice(comma + 1);
}

/** read_image's answer (a list of byte values over the wire) as bytes. */
export function bytesOf(answer: unknown): Uint8Array<ArrayBuffer> {
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) return Uint8Array.from(new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength));
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new Error("read_image answered no bytes");
}

/** The layout the block draws with: its `layout`, "inline" when empty. */
export function imageLayoutOf(payload: JsonObject): string {
  return typeof payload.layout === "string" && payload.layout !== "" ? payload.layout : "inline";
}

function numberOrNull(v: unknown): number | null {
  return typeof v === "number" && Number.isFinite(v) ? v : null;
}

/** The payload fields a layout button changes; `freePosition` is never cleared here. */
export function imageLayoutChange(payload: JsonObject, layout: BlockLayout): JsonObject {
  const width = numberOrNull(payload.width);
  if (layout === "free" && !freePositionOf(payload.freePosition)) {
    return { layout, freePosition: { x: 60, y: 60 }, width: width ?? 320 };
  }
  if (layout === "full-width") return { layout, width: null };
  return { layout, width };
}

/** Where the block stands, per layout. */
export function imagePlacementStyle(payload: JsonObject): CSSProperties {
  const width = numberOrNull(payload.width);
  switch (drawnLayout(imageLayoutOf(payload))) {
    case "free": {
      const at: FreePosition = freePositionOf(payload.freePosition) ?? { x: 40, y: 40 };
      const z = numberOrNull(payload.zIndex) ?? 5;
      return { position: "absolute", left: at.x, top: at.y, width: width ?? 320, zIndex: z };
    }
    case "wrap-left":
      return { float: "left", margin: "0 20px 12px 0", width: width ?? undefined, maxWidth: "100%" };
    case "wrap-right":
      return { float: "right", margin: "0 0 12px 20px", width: width ?? undefined, maxWidth: "100%" };
    case "full-width":
      return { width: "100%", margin: "16px 0" };
    default:
      return { margin: "16px auto", width: width ?? undefined, maxWidth: "100%", clear: "none" };
  }
}

export function freePositionOrDefault(payload: JsonObject): FreePosition {
  return freePositionOf(payload.freePosition) ?? { x: 40, y: 40 };
}

