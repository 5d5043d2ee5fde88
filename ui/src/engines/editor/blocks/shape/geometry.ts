// What a shape block draws, as plain data: the SVG element and its
// attributes for a drawing area of w × h pixels. Kept free of React so every
// corner case of the geometry is checked in a table.
import { numberOr, textOr, type JsonObject } from "../../format/json";

export type ShapeKind = "rounded-rect" | "rect" | "circle" | "line" | "callout";

export const SHAPE_KINDS: ReadonlyArray<{ kind: ShapeKind; label: string }> = [
  { kind: "rounded-rect", label: "Rounded rectangle" },
  { kind: "rect", label: "Rectangle" },
  { kind: "circle", label: "Circle" },
  { kind: "line", label: "Line" },
  { kind: "callout", label: "Callout" },
];

export interface ShapeStyle {
  kind: string;
  fill: string;
  stroke: string;
  strokeWidth: number;
  cornerRadius: number;
  opacity: number;
}

export interface AreaSize {
  w: number;
  h: number;
}

/** The view box before the drawing area has been measured. */
export const UNMEASURED_AREA: AreaSize = { w: 320, h: 200 };

export interface ShapePaint {
  fill: string;
  stroke: string;
  strokeWidth: number;
}

export type ShapeDrawing =
  | { tag: "rect"; x: number; y: number; width: number; height: number; rx: number; paint: ShapePaint }
  | { tag: "circle"; cx: number; cy: number; r: number; paint: ShapePaint }
  | { tag: "line"; x1: number; y1: number; x2: number; y2: number; paint: ShapePaint }
  | { tag: "path"; d: string; paint: ShapePaint };

/** The style fields of a (merged) shape payload; odd stored values fall back to the defaults. */
export function shapeStyleOf(payload: JsonObject): ShapeStyle {
  return {
    kind: textOr(payload.kind, "rounded-rect"),
    fill: textOr(payload.fill, "#E7AC1E"),
    stroke: textOr(payload.stroke, "transparent"),
    strokeWidth: numberOr(payload.strokeWidth, 0),
    cornerRadius: numberOr(payload.cornerRadius, 8),
    opacity: numberOr(payload.opacity, 1),
  };
}

export function hasStroke(stroke: string): boolean {
  return stroke !== "" && stroke !== "transparent";
}

/** The outline width: only a set outline has one. */
export function outlineWidth(style: ShapeStyle): number {
  return hasStroke(style.stroke) ? Math.max(0, style.strokeWidth) : 0;
}

/** A measured size as a view box: never below 1 × 1. */
export function viewBoxSize(size: AreaSize | null): AreaSize {
  if (size === null) return UNMEASURED_AREA;
  return { w: Math.max(1, size.w), h: Math.max(1, size.h) };
}

/** The drawing for a w × h area; null for a kind this editor does not know. */
export function shapeDrawing(style: ShapeStyle, { w, h }: AreaSize): ShapeDrawing | null {
  const u = outlineWidth(style);
  // Inset by half the outline so the whole outline stays inside the area.
  const left = u / 2;
  const top = u / 2;
  const right = Math.max(u / 2, w - u / 2);
  const bottom = Math.max(u / 2, h - u / 2);
  const paint: ShapePaint = { fill: style.fill, stroke: u > 0 ? style.stroke : "none", strokeWidth: u };
  const radius = Math.max(0, Math.min(style.cornerRadius, Math.min(w, h) / 2));
  const box = { x: left, y: top, width: right - left, height: bottom - top };
  switch (style.kind) {
    case "rect":
      return { tag: "rect", ...box, rx: 0, paint };
    case "rounded-rect":
      return { tag: "rect", ...box, rx: radius, paint };
    case "circle":
      return { tag: "circle", cx: w / 2, cy: h / 2, r: Math.max(0, Math.min(w, h) / 2 - u / 2), paint };
    case "line":
      return {
        tag: "line",
        x1: 0,
        y1: h / 2,
        x2: w,
        y2: h / 2,
        paint: { fill: "none", stroke: u > 0 ? style.stroke : style.fill, strokeWidth: Math.max(1, u > 0 ? u : 2) },
      };
    case "callout":
      return { tag: "path", d: calloutPath(left, top, right, bottom, radius, w, h), paint };
    default:
      return null;
  }
}

/** The pointer of a callout: how far it reaches left of the box, and half its height. */
export function calloutPointer(w: number, h: number): { reach: number; halfHeight: number } {
  return { reach: Math.min(10, 0.08 * w), halfHeight: Math.min(0.22 * h, 20) };
}

// Clockwise from the end of the top-left corner, the pointer on the left side.
function calloutPath(left: number, top: number, right: number, bottom: number, n: number, w: number, h: number): string {
  const { reach: e, halfHeight: t } = calloutPointer(w, h);
  const cy = h / 2;
  const arc = (x: number, y: number) => `A ${n} ${n} 0 0 1 ${x} ${y}`;
  return [
    `M ${left + n} ${top}`,
    `H ${right - n}`,
    arc(right, top + n),
    `V ${bottom - n}`,
    arc(right - n, bottom),
    `H ${left + n}`,
    arc(left, bottom - n),
    `V ${cy + t}`,
    `L ${left - e} ${cy}`,
    `L ${left} ${cy - t}`,
    `V ${top + n}`,
    arc(left + n, top),
    "Z",
  ].join(" ");
}

/** The drawing area's width : height; lines get a flat strip across the block. */
export function areaAspectRatio(kind: string): string {
  if (kind === "circle") return "1 / 1";
  if (kind === "line") return "6 / 1";
  return "1 / 0.45";
}

const DARK_LABEL_FILLS = ["#ffffff", "#fff", "var(--editor-text)", "var(--editor-paper-ink)"];

/** The callout's label colour: dark on a white or text-coloured fill, white otherwise. */
export function calloutLabelColour(fill: string): string {
  return DARK_LABEL_FILLS.includes(fill.trim().toLowerCase()) ? "#1a1a1a" : "#ffffff";
}

/** The value a colour chooser can show: "#rrggbb", with "#000000" for no colour or one it cannot show. */
export function colourInputValue(colour: string): string {
  const c = colour.trim().toLowerCase();
  if (/^#[0-9a-f]{6}$/.test(c)) return c;
  if (/^#[0-9a-f]{3}$/.test(c)) return `#${c[1]}${c[1]}${c[2]}${c[2]}${c[3]}${c[3]}`;
  return "#000000";
}
