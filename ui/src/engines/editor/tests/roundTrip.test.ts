// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { editorJsonToHtml } from "../convert/exportHtml";
import { htmlToEditorJson } from "../convert/importHtml";
import { AGENT_HTML } from "./fixtures/agentHtml";

const reimport = (json: string) => htmlToEditorJson(editorJsonToHtml(json));

describe("import, export, import", () => {
  it.each(AGENT_HTML)("gives the first import's result for %s", (_name, html) => {
    const first = htmlToEditorJson(html);
    expect(JSON.parse(reimport(first))).toEqual(JSON.parse(first));
  });

  // The exporter writes these blocks in forms meant for reading, not for
  // coming back: they import as their text (or as other blocks).
  const block = (type: string, payload: unknown) => ({ type, version: 1, payload });
  const doc = (...children: unknown[]) => JSON.stringify({ root: { type: "root", version: 1, children } });
  const t = (text: string) => ({ type: "text", version: 1, format: 0, text });
  it.each([
    ["callout", block("callout", { variant: "tip", icon: "💡", text: "Hint" })],
    ["toggle", block("toggle", { summary: "S", details: "D", open: true })],
    ["todo", block("todo", { checked: true, text: "Task" })],
    ["table of contents", { type: "toc", version: 1 }],
    ["canvas", block("canvas-block", { content: "{}" })],
    ["table", block("table-block", { title: "T" })],
    ["equation", block("math-block", { mode: "block", expression: "x" })],
    ["columns", { type: "column", version: 1, columns: 2, children: [{ type: "column-item", children: [{ type: "paragraph", children: [t("L")] }] }] }],
  ])("the %s block does not read back as itself", (_name, node) => {
    const types = JSON.parse(reimport(doc(node))).root.children.map((c: { type: string }) => c.type);
    expect(types).not.toContain((node as { type: string }).type);
  });

  it("does not read pages back: they are written as sections without page-break markers", () => {
    const page = (text: string) => ({ type: "page", version: 1, page: {}, children: [{ type: "paragraph", children: [t(text)] }] });
    const back = JSON.parse(reimport(doc(page("a"), page("b")))).root.children;
    expect(back.map((c: { type: string }) => c.type)).toEqual(["paragraph", "paragraph"]);
  });

  it("reads a divider without colour back with the colour the exporter wrote, and a link without its rel", () => {
    const back = JSON.parse(reimport(doc(block("divider", { style: "thin", color: null }), { type: "paragraph", children: [{ type: "link", url: "https://e.org", rel: "noreferrer", children: [t("l")] }] })));
    expect(back.root.children[0].payload).toEqual({ style: "thin", color: "#9ca3af" });
    expect(back.root.children[1].children[0].rel).toBeNull();
  });
});
