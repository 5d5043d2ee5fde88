// Chart blocks as nodes: the kind's node, a new one from a configuration
// (the default without one), and the configuration read from a payload.
import { isObject, type JsonObject } from "../../format/json";
import { defineBlockNode, type BlockNode } from "../../nodes/BlockNode";

export const DEFAULT_CHART_CONFIG = { type: "bar", data: [], xKey: "name", yKey: "value", title: "Chart" };

export const ChartNode = defineBlockNode({
  type: "chart-block",
  nodeName: "ChartNode",
  defaults: () => ({ config: { ...DEFAULT_CHART_CONFIG, data: [] } }),
  read: "whole",
});

/** A chart block's configuration; a payload without one shows the default. */
export function chartConfigOf(payload: JsonObject): JsonObject {
  return isObject(payload.config) ? payload.config : { ...DEFAULT_CHART_CONFIG, data: [] };
}

/** Call inside an editor update. */
export function createChartNode(payload: JsonObject | null = null): BlockNode {
  return new ChartNode(payload ? { ...payload } : null);
}
