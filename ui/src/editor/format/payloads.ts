// Block payloads: defaults per node type and how a stored payload is read.
// "merged" lays the stored payload over the defaults key by key; "whole"
// takes a present payload as it is and the defaults only when it is missing.
import { isObject, type JsonObject } from "./json";

export type BlockType =
  | "image-block"
  | "chart-block"
  | "diagram-block"
  | "table-block"
  | "shape-block"
  | "math-block"
  | "canvas-block"
  | "divider"
  | "callout"
  | "toggle"
  | "code-block"
  | "todo";

export type PayloadRead = "merged" | "whole";

export const DEFAULT_CHART_CONFIG = { type: "bar", data: [], xKey: "name", yKey: "value", title: "Chart" };

const DEFAULTS: Record<BlockType, () => JsonObject> = {
  "image-block": () => ({
    src: "",
    alt: "",
    width: 320,
    layout: "free",
    caption: "",
    freePosition: { x: 60, y: 60 },
    path: null,
    border: null,
    zIndex: 5,
  }),
  "chart-block": () => ({ config: { ...DEFAULT_CHART_CONFIG, data: [] } }),
  "diagram-block": () => ({ code: "" }),
  "table-block": () => ({ spreadsheetId: "", sheetId: "", title: "Spreadsheet" }),
  "shape-block": () => ({
    kind: "rounded-rect",
    fill: "#E7AC1E",
    stroke: "transparent",
    strokeWidth: 0,
    cornerRadius: 8,
    opacity: 1,
    layout: "free",
    width: 320,
    freePosition: { x: 60, y: 60 },
  }),
  "math-block": () => ({ mode: "inline", expression: "" }),
  "canvas-block": () => ({ content: "", preset: "flyer" }),
  divider: () => ({ style: "thin", color: null }),
  callout: () => ({ variant: "info", icon: null, background: null, accent: null, text: "" }),
  toggle: () => ({ summary: "Click to expand", details: "", open: false }),
  "code-block": () => ({ language: "plaintext", code: "", caption: "" }),
  todo: () => ({ checked: false, text: "" }),
};

export const PAYLOAD_READ: Record<BlockType, PayloadRead> = {
  "image-block": "merged",
  "chart-block": "whole",
  "diagram-block": "whole",
  "table-block": "whole",
  "shape-block": "merged",
  "math-block": "whole",
  "canvas-block": "whole",
  divider: "merged",
  callout: "merged",
  toggle: "merged",
  "code-block": "merged",
  todo: "merged",
};

export const BLOCK_TYPES = Object.keys(DEFAULTS) as BlockType[];

export function defaultPayload(type: BlockType): JsonObject {
  return DEFAULTS[type]();
}

/** The payload a block works with, from what was stored (possibly nothing). */
export function readPayload(type: BlockType, stored: unknown): JsonObject {
  if (!isObject(stored)) return defaultPayload(type);
  if (PAYLOAD_READ[type] === "whole") return stored;
  return { ...defaultPayload(type), ...stored };
}

/** A chart block's configuration; a payload without one shows the default. */
export function chartConfigOf(payload: JsonObject): JsonObject {
  return isObject(payload.config) ? payload.config : { ...DEFAULT_CHART_CONFIG, data: [] };
}

export const COLUMN_COUNT_DEFAULT = 2;

export function clampColumns(v: unknown): number {
  const n = typeof v === "number" && Number.isFinite(v) ? Math.round(v) : COLUMN_COUNT_DEFAULT;
  return Math.min(4, Math.max(1, n));
}
