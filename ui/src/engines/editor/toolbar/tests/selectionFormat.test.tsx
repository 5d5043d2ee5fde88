// @vitest-environment jsdom
import { act, waitFor } from "@testing-library/react";
import type { LexicalEditor } from "lexical";
import { describe, expect, it } from "vitest";

import {
  $readSelectionFormat,
  clearFormatting,
  indent,
  setAlignment,
  setBackground,
  setBlockType,
  setColor,
  setFontFamily,
  setFontSize,
  toggleMark,
} from "../selectionFormat";
import { rewriteStyle, styleValue } from "../styleText";
import { columns, docJson, link, mountTools, outline, page, paragraph, quote, selectText, storedPages, text, type Stored } from "./toolsHarness";

describe("rewriting a run's style text", () => {
  it.each([
    ["adds to an empty style", "", "font-size", "16px", "font-size: 16px"],
    ["replaces the property's own declaration, at the end", "color: red; font-size: 12px", "font-size", "16px", "color: red; font-size: 16px"],
    ["compares names without case", "Font-Size: 12px;color:red", "font-size", "20px", "color:red; font-size: 20px"],
    ["drops empty declarations", "; ;color: red;;", "background-color", "#fde68a", "color: red; background-color: #fde68a"],
    ["removes the property for no value", "color: red; font-size: 12px", "font-size", null, "color: red"],
    ["removes it for an empty value", "font-size: 12px", "font-size", "", ""],
    ["keeps a property that only starts the same", "font-size-adjust: 0.5", "font-size", "9px", "font-size-adjust: 0.5; font-size: 9px"],
  ])("%s", (_case, style, property, value, expected) => {
    expect(rewriteStyle(style, property, value)).toBe(expected);
  });

  it("leaves one declaration when a property is set twice", () => {
    const twice = rewriteStyle(rewriteStyle("color: red", "font-size", "12px"), "font-size", "30px");
    expect(twice).toBe("color: red; font-size: 30px");
    expect(styleValue(twice, "FONT-SIZE")).toBe("30px");
  });
});

const runs = (editor: LexicalEditor): Stored[] => {
  const out: Stored[] = [];
  const walk = (n: Stored) => (n.type === "text" ? out.push(n) : (n.children ?? []).forEach(walk));
  storedPages(editor).flat().forEach(walk);
  return out;
};
const settle = () => act(async () => await new Promise((r) => setTimeout(r, 0)));
// The text has the focus, as after a click into it: the window's selection follows the editor's.
const mountFocused: typeof mountTools = (json, tools) => {
  const mounted = mountTools(json, tools);
  mounted.root.focus();
  return mounted;
};

describe("formatting the selection", () => {
  it("styles only the selected characters of a run, and a size set twice is one declaration", async () => {
    const { editor } = mountFocused(docJson(page(paragraph(text("Hello world", 0, "color: #10b981")))), null);
    selectText(editor, ["Hello world", 6], ["Hello world", 11]);
    setFontSize(editor, "12px");
    await settle();
    setFontSize(editor, "30px");
    await settle();
    expect(runs(editor).map((r) => [r.text, r.style])).toEqual([
      ["Hello ", "color: #10b981"],
      ["world", "color: #10b981; font-size: 30px"],
    ]);
    selectText(editor, ["world", 0], ["world", 5]);
    setFontSize(editor, null);
    setColor(editor, "#dc2626");
    setBackground(editor, "#fde68a");
    setFontFamily(editor, "Georgia, serif");
    await settle();
    expect(runs(editor)[1].style).toBe("color: #dc2626; background-color: #fde68a; font-family: Georgia, serif");
  });

  it("reads the state from the anchor's run and block: marks, colours, font, size, alignment, indent, link", async () => {
    const styled = text("Styled", 1 | 8 | 128, "color: #3b82f6; background-color: #fde68a; font-family: Georgia, serif; font-size: 18px");
    const linked = link("https://example.org", "linked");
    const block = { ...paragraph(styled, " ", linked), format: "center", indent: 2 };
    const { editor } = mountFocused(docJson(page(block)), null);
    selectText(editor, ["Styled", 1], ["Styled", 4]);
    const state = editor.getEditorState().read($readSelectionFormat);
    expect(state).toEqual({
      marks: { bold: true, italic: false, underline: true, strikethrough: false, code: false, highlight: true, subscript: false, superscript: false },
      color: "#3b82f6",
      background: "#fde68a",
      fontFamily: "Georgia, serif",
      fontSize: "18px",
      align: "center",
      indent: 2,
      hasLink: false,
    });
    selectText(editor, ["Styled", 2], ["linked", 3]);
    expect(editor.getEditorState().read($readSelectionFormat).hasLink).toBe(true);
  });

  it("toggles a mark on the selection", async () => {
    const { editor } = mountFocused(docJson(page(paragraph("Bold me"))), null);
    selectText(editor, ["Bold me", 0], ["Bold me", 4]);
    act(() => toggleMark(editor, "bold"));
    await settle();
    expect(runs(editor).map((r) => [r.text, r.format])).toEqual([["Bold", 1], [" me", 0]]);
  });

  it("clears marks and styles and makes the blocks paragraphs, keeping the link", async () => {
    const { editor } = mountFocused(
      docJson(page({ type: "heading", version: 1, tag: "h2", format: "", indent: 0, direction: "ltr", children: [text("Title ", 1, "color: red"), link("https://example.org", text("here", 3, "font-size: 20px"))] })),
      null,
    );
    selectText(editor, ["Title ", 0], ["here", 4]);
    clearFormatting(editor);
    await settle();
    const [block] = storedPages(editor)[0];
    expect(block.type).toBe("paragraph");
    expect(block.children?.map((c) => c.type)).toEqual(["text", "link"]);
    expect(block.children?.[1].url).toBe("https://example.org");
    expect(runs(editor).map((r) => [r.text, r.format, r.style])).toEqual([["Title ", 0, ""], ["here", 0, ""]]);
  });

  it("converts both paragraphs a selection spans to Heading 2, and back to a quote", async () => {
    const { editor } = mountFocused(docJson(page(paragraph("First"), paragraph("Second"), paragraph("Third"))), null);
    selectText(editor, ["First", 2], ["Second", 3]);
    setBlockType(editor, "h2");
    await settle();
    expect(outline(editor)).toEqual(["h2:First", "h2:Second", "paragraph:Third"]);
    setBlockType(editor, "quote");
    await settle();
    expect(outline(editor)).toEqual(["quote:First", "quote:Second", "paragraph:Third"]);
  });

  it.each([
    ["a page's paragraph", docJson(page(paragraph("Line"))), (s: Stored[]) => s[0]],
    ["a paragraph in a column, not the column", docJson(page(columns([paragraph("Line")], [paragraph("Other")]))), (s: Stored[]) => s[0].children![0].children![0]],
    ["a paragraph in a quote", docJson(page(quote(paragraph("Line")))), (s: Stored[]) => s[0].children![0]],
  ])("aligns %s", async (_case, json, blockOf) => {
    const { editor } = mountFocused(json, null);
    selectText(editor, ["Line", 0], ["Line", 4]);
    setAlignment(editor, "right");
    await settle();
    const page0 = storedPages(editor)[0];
    expect(blockOf(page0).format).toBe("right");
    expect(page0[0].type === "column" ? page0[0].format : "").toBe("");
    expect(editor.getEditorState().read($readSelectionFormat).align).toBe("right");
  });

  it("indents and outdents the anchor's block, never below 0", async () => {
    const { editor } = mountFocused(docJson(page(paragraph("Line"))), null);
    selectText(editor, ["Line", 0], ["Line", 2]);
    indent(editor, 1);
    indent(editor, 1);
    await settle();
    expect(storedPages(editor)[0][0].indent).toBe(2);
    for (let i = 0; i < 4; i++) indent(editor, -1);
    await settle();
    await waitFor(() => expect(storedPages(editor)[0][0].indent).toBe(0));
  });
});
