// Spreadsheet blocks as nodes: a new one from a payload, and a partial
// payload laid over the stored one in one editor update. The block keeps
// only the reference; the sheet itself stays in the library.
import { $getNodeByKey, type LexicalEditor, type NodeKey } from "lexical";

import { textOr, type JsonObject } from "../../format/json";
import { $createBlockNode, $isBlockNode, type BlockNode } from "../../nodes/BlockNode";

export const UNBOUND_TABLE: JsonObject = { spreadsheetId: "", sheetId: "", title: "Spreadsheet" };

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
  return $createBlockNode("table-block", { ...payload });
}

export function updateTable(editor: LexicalEditor, nodeKey: NodeKey, change: JsonObject): void {
  editor.update(() => {
    const node = $getNodeByKey(nodeKey);
    if ($isBlockNode(node)) node.setPayload({ ...node.getPayload(), ...change });
  });
}
