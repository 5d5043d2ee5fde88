// Spreadsheet blocks: a reference to a sheet in the library, drawn from it.
import { escapeHtml } from "../../format/escape";
import type { JsonObject } from "../../format/json";
import { blockJson } from "../../format/shapes";
import { between, blockKind, payloadOf } from "../kind";
import { createTableNode, TableNode, UNBOUND_TABLE } from "./tableNode";

function tableHtml(node: JsonObject): string {
  const title = payloadOf(node).title;
  return `<p style="text-align:center;color:#888">[Table: ${escapeHtml(typeof title === "string" && title !== "" ? title : "Spreadsheet")}]</p>`;
}

export const tableKind = blockKind({
  node: TableNode,
  label: "Spreadsheet",
  summary: (payload) => (typeof payload.title === "string" ? payload.title : ""),
  toHtml: tableHtml,
  // An imported sheet keeps its place; which sheet it was is not in the HTML.
  fromHtml: { dataTypes: { "spreadsheet-block": () => blockJson("table-block", { spreadsheetId: "", sheetId: "", title: "Imported spreadsheet" }) } },
  insert: [
    {
      key: "table", title: "Table", hint: "Spreadsheet-backed table", icon: "▦", keywords: "table grid spreadsheet data rows", category: "data", order: 170,
      build: between(() => createTableNode(UNBOUND_TABLE)),
      // In the panel it follows the chart and the flowchart.
      tile: { order: 195 },
    },
  ],
});
