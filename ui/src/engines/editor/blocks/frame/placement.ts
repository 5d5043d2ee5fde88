// The frame's view of a block payload: where the block stands,
// how wide it is, its border and its stacking order. Pure functions only, so
// the blocks and their tests share one reading of the placement fields.
import { isObject, type JsonObject } from "../../format/json";

export type BlockLayout = "inline" | "wrap-left" | "wrap-right" | "full-width" | "free";

export interface BlockBorder {
  width: number;
  style: string;
  color: string;
}

export interface FreePosition {
  x: number;
  y: number;
}

export interface BlockPlacement {
  /** Stored text; "inline" when absent, the older "block" reads as "inline". Unknown values draw as "inline". */
  layout: string;
  width: number | null;
  freePosition: FreePosition | null;
  border: BlockBorder | null;
  zIndex: number;
}

export type LayerOp = "front" | "back" | "forward" | "backward";

export const DEFAULT_Z_INDEX = 5;
export const DEFAULT_FREE_POSITION: FreePosition = { x: 60, y: 60 };
export const FRAME_MIN_WIDTH = 240;
export const FRAME_MAX_WIDTH = 900;

export const FRAME_LAYOUTS: ReadonlyArray<{ value: BlockLayout; label: string }> = [
  { value: "inline", label: "Inline" },
  { value: "wrap-left", label: "Wrap ←" },
  { value: "wrap-right", label: "Wrap →" },
  { value: "full-width", label: "Full" },
  { value: "free", label: "Free" },
];

export const BORDER_PRESETS: ReadonlyArray<{ label: string; border: BlockBorder }> = [
  { label: "None", border: { width: 0, style: "solid", color: "#000000" } },
  { label: "Light", border: { width: 1, style: "solid", color: "#9CA3AF" } },
  { label: "Heavy", border: { width: 3, style: "solid", color: "#C98A00" } },
];

export const LAYER_BUTTONS: ReadonlyArray<{ op: LayerOp; label: string; title: string }> = [
  { op: "back", label: "⤓", title: "Send to back" },
  { op: "backward", label: "↓", title: "Send backward" },
  { op: "forward", label: "↑", title: "Bring forward" },
  { op: "front", label: "⤒", title: "Bring to front" },
];

function finite(v: unknown): v is number {
  return typeof v === "number" && Number.isFinite(v);
}

/** A stored {x, y} with numeric fields, else null. */
export function freePositionOf(v: unknown): FreePosition | null {
  return isObject(v) && finite(v.x) && finite(v.y) ? { x: v.x, y: v.y } : null;
}

/** A stored border with a numeric width, else null. */
export function borderOf(v: unknown): BlockBorder | null {
  if (!isObject(v) || !finite(v.width)) return null;
  return {
    width: v.width,
    style: typeof v.style === "string" ? v.style : "solid",
    color: typeof v.color === "string" ? v.color : "#000000",
  };
}

/** The layout a payload's `layout` text reads as: absent or "block" is "inline". */
export function layoutOf(v: unknown): string {
  if (typeof v !== "string" || v === "" || v === "block") return "inline";
  return v;
}

/** The layout a placement draws with: unknown values draw as "inline". */
export function drawnLayout(layout: string): BlockLayout {
  return FRAME_LAYOUTS.some((l) => l.value === layout) ? (layout as BlockLayout) : "inline";
}

export function placementOf(payload: JsonObject): BlockPlacement {
  return {
    layout: layoutOf(payload.layout),
    width: finite(payload.width) ? payload.width : null,
    freePosition: freePositionOf(payload.freePosition),
    border: borderOf(payload.border),
    zIndex: finite(payload.zIndex) ? payload.zIndex : DEFAULT_Z_INDEX,
  };
}

/** The placement fields as payload fields, to overlay on a payload. */
export function placementFields(p: BlockPlacement): JsonObject {
  return {
    layout: p.layout,
    width: p.width,
    freePosition: p.freePosition ? { x: p.freePosition.x, y: p.freePosition.y } : null,
    border: p.border ? { width: p.border.width, style: p.border.style, color: p.border.color } : null,
    zIndex: p.zIndex,
  };
}

/** A layout button of the frame: a free block gets a place, full width drops width and place. */
export function withLayout(p: BlockPlacement, layout: string): BlockPlacement {
  if (layout === "free") {
    return { ...p, layout, freePosition: p.freePosition ?? { ...DEFAULT_FREE_POSITION }, width: p.width ?? 480 };
  }
  if (layout === "full-width") return { ...p, layout, width: null, freePosition: null };
  const fallback = layout === "inline" ? 480 : 320;
  return { ...p, layout, width: p.width ?? fallback, freePosition: null };
}

/** The width while a handle is dragged: the start width plus the pointer's movement (right widens), clamped. */
export function resizedWidth(startWidth: number, dx: number, min: number, max: number): number {
  // Rendered widths are fractional; the stored width is whole pixels.
  return Math.round(Math.min(max, Math.max(min, startWidth + dx)));
}

/** No border for null or a width of 0 or less. */
export function hasBorder(border: BlockBorder | null | undefined): border is BlockBorder {
  return border != null && border.width > 0;
}

/** The preset a border matches (absent matches "None"); colours ignore letter case. */
export function matchingPreset(border: BlockBorder | null | undefined): string | null {
  if (border == null) return "None";
  const hit = BORDER_PRESETS.find(
    (p) =>
      p.border.width === border.width &&
      p.border.style === border.style &&
      p.border.color.toLowerCase() === border.color.toLowerCase(),
  );
  return hit ? hit.label : null;
}

export function presetTitle(label: string, border: BlockBorder): string {
  return border.width > 0 ? `${label} (${border.width}px ${border.color})` : label;
}

/** A custom colour chosen in the swatch. */
export function customBorder(color: string): BlockBorder {
  return { width: 2, style: "solid", color };
}

export interface LayerEntry {
  key: string;
  zIndex: number;
}

/**
 * The new zIndex of block `key` among the free blocks `entries` (document
 * order), sorted stably by zIndex. `current` is kept when the block
 * is not among them.
 */
export function layeredZIndex(entries: LayerEntry[], key: string, op: LayerOp, current: number): number {
  const sorted = entries
    .map((e, i) => ({ ...e, i }))
    .sort((a, b) => a.zIndex - b.zIndex || a.i - b.i);
  const at = sorted.findIndex((e) => e.key === key);
  if (at < 0) return current;
  const z = sorted[at].zIndex;
  switch (op) {
    case "front":
      return sorted[sorted.length - 1].zIndex + 1;
    case "back":
      return sorted[0].zIndex - 1;
    case "forward":
      return at + 1 < sorted.length ? sorted[at + 1].zIndex + 1 : z + 1;
    case "backward":
      return at > 0 ? sorted[at - 1].zIndex - 1 : z - 1;
  }
}
