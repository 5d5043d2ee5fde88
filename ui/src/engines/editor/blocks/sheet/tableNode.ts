// Spreadsheet blocks as nodes: the kind's node and a new one from a
// payload. The block keeps only the reference; the sheet itself stays in
// the library.
import { textOr, type JsonObject } from "../../format/json";
import { defineBlockNode, type BlockNode } from "../../nodes/BlockNode";

export const UNBOUND_TABLE: JsonObject = { spreadsheetId: "", sheetId: "", title: "Spreadsheet" };

export const TableNode = defineBlockNode({
  type: "table-block",
  nodeName: "TableNode",
  defaults: () => ({ spreadsheetId: "", sheetId: "", title: "Spreadsheet" }),
  read: "whole",
});

export interface TableRef {
  spreadsheetId: string;
  sheetId: string;
  title: string;
}

export function tableRefOf(payload: JsonObject): TableRef {
  return {
    spreadsheetId: textOr(payload.spreadsheetId, ""),
    sheetId: textOr(payload.sheetId, ""),
    title: textOr(payload.title, "Spreadsheet"),
  };
}

/** Call inside an editor update. */
export function createTableNode(payload: JsonObject = UNBOUND_TABLE): BlockNode {
  return new TableNode({ ...payload });
}
