// @vitest-environment jsdom
// A block kind added to the registry and nowhere else (the stamp, a test
// fixture) is taken up by every reader of the registry: the node list, the
// stored payload, the view and placeholder, the HTML written and read back,
// the export model, the insert catalogue and the Insert panel.
import { createHeadlessEditor } from "@lexical/headless";
import { fireEvent, render, screen, within } from "@testing-library/react";
import { $getRoot, type ElementNode } from "lexical";
import { describe, expect, it, vi } from "vitest";

import { Placeholder } from "../blocks/Placeholder";
import { editorJsonToHtml } from "../convert/exportHtml";
import { htmlToEditorJson } from "../convert/importHtml";
import { EDITOR_NODES } from "../editorNodes";
import { parseExportHtml } from "../export/parseHtml";
import { $isBlockNode } from "../nodes/BlockNode";
import { SidePanel } from "../shell/slots";
import { INSERT_CATALOGUE, insertCommand, type InsertKey } from "../toolbar/insertCatalogue";
import { docJson, mountTools, page, paragraph, selectText, storedPages } from "../toolbar/tests/toolsHarness";
import { docOf, mountDoc, storedBlock, storedFormOf } from "./fixtures/blockDoc";

vi.mock("../blocks/registry", async (importOriginal) => {
  const real = await importOriginal<typeof import("../blocks/registry")>();
  const { stampKind } = await import("./fixtures/stamp/kind");
  return { ...real, BLOCK_KINDS: [...real.BLOCK_KINDS, stampKind] };
});
vi.mock("../blocks/views", async (importOriginal) => {
  const real = await importOriginal<typeof import("../blocks/views")>();
  const { StampView } = await import("./fixtures/stamp/StampView");
  return { ...real, BLOCK_VIEWS: { ...real.BLOCK_VIEWS, stamp: StampView } };
});

describe("a block kind in the registry", () => {
  it("is a node type: its payload read over its defaults, written back as stored, drawn by its view", async () => {
    const editor = createHeadlessEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
    editor.setEditorState(editor.parseEditorState(docOf(storedBlock("stamp", { word: "Checked" }))));
    const [block] = editor.getEditorState().read(() => ($getRoot().getFirstChild() as ElementNode).getChildren());
    expect(editor.getEditorState().read(() => ($isBlockNode(block) ? block.getPayload() : null))).toEqual({ word: "Checked", tilt: 0 });
    expect(JSON.parse(JSON.stringify(editor.getEditorState().toJSON())).root.children[0].children).toEqual([{ type: "stamp", version: 1, payload: { word: "Checked" } }]);

    mountDoc(storedBlock("stamp", { word: "Checked" }));
    expect((await screen.findByText("Checked")).className).toBe("stamp");
    render(<Placeholder type="stamp" payload={{ word: "Seen" }} />);
    expect(screen.getByText("Stamp: Seen")).toBeTruthy();
  });

  it("writes its HTML form, reads it back into its node, and reads it into the export model", () => {
    const html = editorJsonToHtml(docOf(storedBlock("stamp", { word: "Q&A" })));
    expect(html).toContain('<div data-type="stamp" data-word="Q&amp;A">Q&amp;A</div>');
    expect(JSON.parse(htmlToEditorJson(html)).root.children).toMatchObject([{ type: "stamp", payload: { word: "Q&A" } }]);
    expect(parseExportHtml(html)).toEqual([
      { type: "page", orientation: "portrait", pageSize: "letter", pageMargins: null, children: [{ type: "paragraph", runs: [{ text: "[Q&A]", bold: true }] }] },
    ]);
  });

  it("brings its insert entry to the catalogue at its place, inserting the block with its defaults between paragraphs", () => {
    const keys = INSERT_CATALOGUE.map((c) => c.key);
    expect(keys.slice(keys.indexOf("toc"), keys.indexOf("toc") + 3)).toEqual(["toc", "stamp", "image"]);
    const stamp = insertCommand("stamp" as InsertKey);
    const nodes = storedFormOf(() => {
      const [, block] = stamp.build!().nodes;
      return block;
    });
    expect(nodes).toEqual({ type: "stamp", version: 1, payload: { word: "Approved", tilt: 0 } });
  });

  it("is a tile of its category's tab in the Insert panel, at its place there, inserting the block at the caret", () => {
    const { editor } = mountTools(docJson(page(paragraph("Text"))), <SidePanel activePanel="insert" onClose={() => {}} />);
    selectText(editor, ["Text", 4]);
    fireEvent.click(screen.getByRole("tab", { name: "Content" }));
    expect(within(screen.getByRole("tabpanel")).getAllByRole("button").map((b) => b.textContent)).toEqual(["Code block", "Table of contents", "Stamp", "Todo list"]);
    fireEvent.click(screen.getByRole("button", { name: "Stamp" }));
    expect(storedPages(editor)[0].map((c) => c.type)).toEqual(["paragraph", "paragraph", "stamp", "paragraph"]);
    expect(storedPages(editor)[0][2].payload).toEqual({ word: "Approved", tilt: 0 });
  });
});
