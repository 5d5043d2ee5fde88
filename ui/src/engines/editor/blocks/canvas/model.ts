// The canvas as stored in a canvas block's `content`: a fixed-size surface
// and its freely placed elements. Stored elements and fields this editor
// does not know are carried through every change as they are.
import { isObject, type JsonObject } from "../../format/json";

export type CanvasElementType = "text" | "rect" | "circle" | "line" | "image" | "chart" | "diagram";

export interface CanvasElement extends JsonObject {
  id: string;
  type: string;
  x: number;
  y: number;
  width: number;
  height: number;
  rotation: number;
  opacity: number;
  zIndex: number;
}

/** Stored entries of the element list that are not elements (not records): kept where they stood. */
const KEPT = Symbol("entries kept as stored");

interface KeptEntry {
  /** Index in the stored element list. */
  at: number;
  value: unknown;
}

export interface Canvas {
  width: number;
  height: number;
  backgroundColor: string;
  elements: CanvasElement[];
  /** Stored top-level fields of other writers, written back unchanged. */
  [field: string]: unknown;
  // A symbol is copied by every `{ ...canvas }` and never written as a field.
  [KEPT]?: KeptEntry[];
}

export type Box = Pick<CanvasElement, "x" | "y" | "width" | "height">;

export const PRESETS: Record<string, { width: number; height: number }> = {
  flyer: { width: 816, height: 1056 },
  poster: { width: 1080, height: 1440 },
  business_card: { width: 1050, height: 600 },
  postcard: { width: 1200, height: 800 },
  social: { width: 1080, height: 1080 },
  invite: { width: 900, height: 1200 },
};

const FALLBACK_SIZE = PRESETS.flyer;

/** Larger surfaces than this are drawn at this size: a stored number is outside input. */
export const MAX_SURFACE = 20000;

/** A stored canvas may hold any number of elements; this many are drawn. */
export const MAX_DRAWN_ELEMENTS = 500;

export const MIN_ELEMENT_SIZE = 20;

export function newCanvas(preset: string): Canvas {
  const size = Object.hasOwn(PRESETS, preset) ? PRESETS[preset] : FALLBACK_SIZE;
  return { width: size.width, height: size.height, backgroundColor: "#ffffff", elements: [] };
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const num = (v: unknown, fallback: number) => (finite(v) ? v : fallback);
const surfaceSide = (v: unknown, fallback: number) => (finite(v) && v > 0 ? Math.min(v, MAX_SURFACE) : fallback);

// Selection and every change go by id, so an element without an id of its
// own, or sharing one, is given a fresh id; nothing else of it changes.
function withUniqueIds(entries: JsonObject[]): CanvasElement[] {
  const seen = new Set<string>();
  return entries.map((entry) => {
    const kind = typeof entry.type === "string" ? entry.type : "element";
    let id = typeof entry.id === "string" && entry.id !== "" ? entry.id : "";
    if (id === "" || seen.has(id)) id = newElementId(kind);
    seen.add(id);
    return (id === entry.id ? entry : { ...entry, id }) as CanvasElement;
  });
}

/** The canvas of a stored text; anything that is not a canvas gives `fallback`. */
export function parseCanvas(text: string, fallback: Canvas): Canvas {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return fallback;
  }
  if (!isObject(value) || !Array.isArray(value.elements)) return fallback;
  // Entries that are not records cannot be drawn or edited, but they are another writer's: kept.
  const elements: JsonObject[] = [];
  const kept: KeptEntry[] = [];
  value.elements.forEach((entry: unknown, at: number) => (isObject(entry) ? elements.push(entry) : kept.push({ at, value: entry })));
  return {
    ...value,
    width: surfaceSide(value.width, fallback.width),
    height: surfaceSide(value.height, fallback.height),
    backgroundColor: typeof value.backgroundColor === "string" ? value.backgroundColor : fallback.backgroundColor,
    elements: withUniqueIds(elements),
    ...(kept.length > 0 ? { [KEPT]: kept } : {}),
  };
}

export function serializeCanvas(canvas: Canvas): string {
  const kept = canvas[KEPT];
  if (!kept) return JSON.stringify(canvas);
  const elements: unknown[] = [...canvas.elements];
  for (const entry of kept) elements.splice(Math.min(entry.at, elements.length), 0, entry.value);
  return JSON.stringify({ ...canvas, elements });
}

let counter = 0;

export function newElementId(type: string): string {
  counter += 1;
  return `${type}-${Date.now().toString(36)}-${counter}`;
}

const CHART_DEFAULT = () => ({
  type: "bar",
  title: "Chart",
  data: [
    { name: "A", value: 40 },
    { name: "B", value: 70 },
    { name: "C", value: 55 },
  ],
  xKey: "name",
  yKey: "value",
});

const DEFAULTS: Record<CanvasElementType, () => JsonObject> = {
  text: () => ({
    width: 320,
    height: 60,
    text: "Double-click to edit",
    fontSize: 24,
    fontFamily: "sans-serif",
    fontWeight: "400",
    fontStyle: "normal",
    textAlign: "left",
    lineHeight: 1.4,
    color: "#1a1a1a",
  }),
  rect: () => ({ width: 200, height: 120, fill: "#ff7a1a" }),
  circle: () => ({ width: 200, height: 200, fill: "#ff7a1a" }),
  line: () => ({ width: 240, height: 4, stroke: "#1a1a1a", strokeWidth: 2 }),
  image: () => ({ width: 320, height: 220, src: "" }),
  chart: () => ({ width: 320, height: 220, chart: CHART_DEFAULT() }),
  diagram: () => ({ width: 320, height: 220, diagram: { code: "graph TD\n  A[Start] --> B[End]" } }),
};

export function newCanvasElement(type: CanvasElementType, given: Partial<Box> & { src?: string } = {}): CanvasElement {
  return {
    id: newElementId(type),
    type,
    x: 80,
    y: 80,
    rotation: 0,
    opacity: 1,
    zIndex: 1,
    ...DEFAULTS[type](),
    ...given,
  } as CanvasElement;
}

/** Where the next element goes: 28 px further down and right per element, kept 20 px inside the surface. */
export function insertPosition(canvas: Canvas, size: { width: number; height: number }): { x: number; y: number } {
  const step = 60 + 28 * canvas.elements.length;
  return {
    x: Math.max(20, Math.min(canvas.width - size.width - 20, step)),
    y: Math.max(20, Math.min(canvas.height - size.height - 20, step)),
  };
}

/** The canvas with a new element of `type` at the insert position, and that element. */
export function insertElement(canvas: Canvas, type: CanvasElementType, given: { src?: string } = {}): [Canvas, CanvasElement] {
  const fresh = newCanvasElement(type, given);
  const element = { ...fresh, ...insertPosition(canvas, fresh) };
  return [{ ...canvas, elements: [...canvas.elements, element] }, element];
}

export function updateElement(canvas: Canvas, id: string, fields: JsonObject): Canvas {
  return { ...canvas, elements: canvas.elements.map((e) => (e.id === id ? ({ ...e, ...fields } as CanvasElement) : e)) };
}

export function removeElement(canvas: Canvas, id: string): Canvas {
  return { ...canvas, elements: canvas.elements.filter((e) => e.id !== id) };
}

export function topZIndex(canvas: Canvas): number {
  return canvas.elements.reduce((top, e) => (finite(e.zIndex) && e.zIndex > top ? e.zIndex : top), 0);
}

/** The element stacked over all others. */
export function raiseElement(canvas: Canvas, id: string): Canvas {
  return updateElement(canvas, id, { zIndex: topZIndex(canvas) + 1 });
}

/** Replaces an element by a new text element in its place; answers the new element too. */
export function convertToText(canvas: Canvas, id: string): [Canvas, CanvasElement | null] {
  const old = canvas.elements.find((e) => e.id === id);
  if (!old) return [canvas, null];
  const box = boxOf(old);
  const text = newCanvasElement("text", { x: box.x, y: box.y, width: box.width, height: Math.max(40, box.height) });
  return [{ ...canvas, elements: canvas.elements.map((e) => (e.id === id ? text : e)) }, text];
}

/** An element's box with missing or broken numbers read as 0. */
export function boxOf(e: JsonObject): Box {
  return { x: num(e.x, 0), y: num(e.y, 0), width: num(e.width, 0), height: num(e.height, 0) };
}

export type Handle = "nw" | "ne" | "sw" | "se" | "n" | "s" | "e" | "w";

export const HANDLES: Handle[] = ["nw", "ne", "sw", "se", "n", "s", "e", "w"];

export function movedBox(start: Box, dx: number, dy: number): Pick<Box, "x" | "y"> {
  return { x: start.x + dx, y: start.y + dy };
}

/** The box after dragging `handle` by (dx, dy) surface pixels; the opposite edge stays where it was. */
export function resizedBox(start: Box, handle: Handle, dx: number, dy: number): Box {
  const box = { ...start };
  if (handle.includes("e")) box.width = Math.max(MIN_ELEMENT_SIZE, start.width + dx);
  if (handle.includes("s")) box.height = Math.max(MIN_ELEMENT_SIZE, start.height + dy);
  if (handle.includes("w")) {
    box.width = Math.max(MIN_ELEMENT_SIZE, start.width - dx);
    box.x = start.x + (start.width - box.width);
  }
  if (handle.includes("n")) {
    box.height = Math.max(MIN_ELEMENT_SIZE, start.height - dy);
    box.y = start.y + (start.height - box.height);
  }
  return box;
}

export const countLabel = (n: number) => `${n} ${n === 1 ? "element" : "elements"}`;
