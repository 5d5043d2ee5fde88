// Turning a block of an older document into the block that replaces it,
// by its kind. The old settings come from stored documents, so only known
// fields are read and a picture keeps no script or file address.
import { $getNodeByKey, type LexicalEditor, type LexicalNode, type NodeKey } from "lexical";

import { isObject, type Json, type JsonObject } from "../../format/json";
import { isKeptImageSrc } from "../../format/links";
import { LegacyNode } from "./kind";
import { createChartNode } from "../chart/chartNode";
import { createDiagramNode } from "../diagram/diagramNode";
import { createImageNode } from "../image/createImageNode";
import { createTableNode } from "../sheet/tableNode";

export const LEGACY_LABELS: Record<string, string> = {
  image: "Picture",
  chart: "Chart",
  diagram: "Flowchart",
  spreadsheet: "Table",
};

/** What a legacy block becomes: the new block's type and payload (null: the type's defaults). */
export interface LegacyReplacement {
  type: "image-block" | "chart-block" | "diagram-block" | "table-block";
  payload: JsonObject | null;
}

const textOrEmpty = (v: Json | undefined) => (typeof v === "string" ? v : "");
const orNull = (v: Json | undefined) => (v === undefined ? null : v);

function chartConfigFromLegacy(data: JsonObject): JsonObject | null {
  if (isObject(data.config)) return data.config;
  if ("type" in data || "data" in data || "title" in data) return data;
  return null;
}

export function legacyReplacement(fields: JsonObject): LegacyReplacement | null {
  const data = isObject(fields.data) ? fields.data : {};
  switch (fields.kind) {
    case "image": {
      const src = textOrEmpty(data.src);
      return {
        type: "image-block",
        payload: {
          src: isKeptImageSrc(src) ? src : "",
          alt: textOrEmpty(data.alt),
          width: orNull(data.width),
          layout: typeof data.layout === "string" && data.layout !== "" ? data.layout : "inline",
          caption: textOrEmpty(data.caption),
          freePosition: orNull(data.freePosition),
          path: null,
        },
      };
    }
    case "chart": {
      const config = chartConfigFromLegacy(data);
      return { type: "chart-block", payload: config ? { config } : null };
    }
    case "diagram":
      return { type: "diagram-block", payload: { code: textOrEmpty(data.code) } };
    case "spreadsheet":
      return { type: "table-block", payload: { spreadsheetId: "", sheetId: "", title: "Imported spreadsheet" } };
    default:
      return null;
  }
}

/** Call inside an editor update. */
function $nodeOf({ type, payload }: LegacyReplacement): LexicalNode {
  switch (type) {
    case "image-block":
      return createImageNode(payload ?? {});
    case "chart-block":
      return createChartNode(payload);
    case "diagram-block":
      return createDiagramNode(payload);
    default:
      return createTableNode(payload ?? undefined);
  }
}

/** Replaces the legacy block in one editor update; an unknown kind is left as it is. */
export function convertLegacy(editor: LexicalEditor, nodeKey: NodeKey): void {
  editor.update(() => {
    const node = $getNodeByKey(nodeKey);
    if (!(node instanceof LegacyNode)) return;
    const replacement = legacyReplacement(node.getPayload());
    if (replacement) node.replace($nodeOf(replacement));
  });
}
