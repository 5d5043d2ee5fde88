// @vitest-environment jsdom
import { $getRoot, createEditor, type LexicalEditor, type NodeKey } from "lexical";
import { describe, expect, it } from "vitest";

import { createChartNode } from "../blocks/chart/chartNode";
import { createDiagramNode } from "../blocks/diagram/diagramNode";
import { createTableNode } from "../blocks/sheet/tableNode";
import { updatePayload } from "../blocks/usePayload";
import type { BlockNode } from "../nodes/BlockNode";
import { EDITOR_NODES } from "../editorNodes";

const PLACED = { layout: "free", width: 400, freePosition: { x: 1, y: 2 }, border: null, zIndex: 8 };

function editorWith(make: () => BlockNode): { editor: LexicalEditor; key: NodeKey; updates: () => number; stored: () => unknown } {
  const editor = createEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
  let key = "";
  editor.update(() => {
    const node = make();
    $getRoot().append(node);
    key = node.getKey();
  }, { discrete: true });
  let count = 0;
  editor.registerUpdateListener(({ dirtyElements, dirtyLeaves }) => {
    if (dirtyElements.size + dirtyLeaves.size > 0) count++;
  });
  return { editor, key, updates: () => count, stored: () => (editor.getEditorState().toJSON().root.children[0] as unknown as { payload: unknown }).payload };
}

describe("block operations on a node key", () => {
  it.each([
    ["a chart's configuration replaced", () => createChartNode({ config: { type: "bar", data: [] }, ...PLACED }), (e: LexicalEditor, k: NodeKey) => updatePayload(e, k, { config: { type: "area", data: [{ a: 1 }] } }), { config: { type: "area", data: [{ a: 1 }] }, ...PLACED }],
    ["a flowchart's code replaced", () => createDiagramNode({ code: "graph TD", ...PLACED }), (e: LexicalEditor, k: NodeKey) => updatePayload(e, k, { code: "graph LR" }), { code: "graph LR", ...PLACED }],
    ["a table's partial payload laid over", () => createTableNode({ spreadsheetId: "a", sheetId: "b", title: "T", ...PLACED }), (e: LexicalEditor, k: NodeKey) => updatePayload(e, k, { sheetId: "c" }), { spreadsheetId: "a", sheetId: "c", title: "T", ...PLACED }],
  ])("%s in one update, the other fields kept", async (_case, make, op, expected) => {
    const { editor, key, updates, stored } = editorWith(make);
    op(editor, key);
    await Promise.resolve();
    editor.update(() => {}, { discrete: true });
    expect(stored()).toEqual(expected);
    expect(updates()).toBe(1);
  });
});
