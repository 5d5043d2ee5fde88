// Charts: a chart definition drawn by the chart library.
import { escapeHtml } from "../../format/escape";
import { isObject, type JsonObject } from "../../format/json";
import { blockJson } from "../../format/shapes";
import { between, blockKind, payloadOf } from "../kind";
import { chartConfigOf, ChartNode, createChartNode } from "./chartNode";

function chartHtml(node: JsonObject): string {
  const config = isObject(payloadOf(node).config) ? (payloadOf(node).config as JsonObject) : {};
  const title = [config.title, config.type].find((v) => typeof v === "string" && v !== "") as string | undefined;
  return (
    `<div data-type="chart-block" data-chart-config="${escapeHtml(JSON.stringify(config))}">` +
    `<p style="text-align:center">📊 ${escapeHtml(title ?? "Chart")}</p></div>`
  );
}

function readChart(el: Element) {
  let config: unknown = null;
  try {
    config = JSON.parse(el.getAttribute("data-chart-config") ?? "");
  } catch {
    config = null;
  }
  return blockJson("chart-block", config === null || config === undefined ? {} : { config: config as JsonObject });
}

export const chartKind = blockKind({
  node: ChartNode,
  label: "Chart",
  summary: (payload) => {
    const title = chartConfigOf(payload).title;
    return typeof title === "string" ? title : "";
  },
  toHtml: chartHtml,
  fromHtml: { dataTypes: { "chart-block": readChart } },
  exportForms: [
    {
      stage: "late",
      read: (el) =>
        el.hasAttribute("data-chart-config") || el.classList.contains("chart-block")
          ? { type: "chartBlock", config: el.getAttribute("data-chart-config") ?? "" }
          : null,
    },
  ],
  blockAttributes: ["data-chart-config"],
  insert: [
    {
      key: "chart", title: "Chart", hint: "Bar, line, or pie chart", icon: "▥", keywords: "chart graph bar line pie data visualize", category: "data", order: 180,
      build: between(() => createChartNode()),
    },
  ],
});
