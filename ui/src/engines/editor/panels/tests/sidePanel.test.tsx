// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { REDO_COMMAND, UNDO_COMMAND } from "lexical";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { testBridge } from "../../../../test/fakeBridge";
import { columns, docJson, heading, mountTools, outline, page, paragraph, quote, selectText, storedPages, text } from "../../toolbar/tests/toolsHarness";
import { INSERT_SECTIONS, INSERT_TABS } from "../insertTiles";
import { OUTLINE_EMPTY } from "../OutlinePanel";
import type { PanelId } from "../panels";
import { SidePanel } from "../../shell/slots";
import { insertCommand } from "../../toolbar/insertCatalogue";
import { setBlockType } from "../../toolbar/selectionFormat";

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

function mountPanel(json: string, panel: PanelId) {
  const onClose = vi.fn();
  const mounted = mountTools(json, <SidePanel activePanel={panel} onClose={onClose} />);
  return { ...mounted, onClose };
}

describe("the side panel", () => {
  it.each([
    ["insert", "Insert"],
    ["format", "Format"],
    ["page", "Page"],
    ["find", "Find"],
    ["outline", "Outline"],
  ] as [PanelId, string][])("hosts the %s panel under its title, with Hide panel", (id, title) => {
    const { onClose } = mountPanel(docJson(page(paragraph("Text"))), id);
    const region = screen.getByRole("region", { name: `${id} panel` });
    expect(region.id).toBe(`lumrae-panel-${id}`);
    expect(region.querySelector(".lumrae-sidebar-close")?.textContent).toBe(title);
    const hide = within(region).getByRole("button", { name: "Hide panel" });
    expect(hide.title).toBe("Hide panel");
    fireEvent.click(hide);
    expect(onClose).toHaveBeenCalledOnce();
  });

});

describe("the Insert panel", () => {
  it("has five category tabs, Media first, each section's buttons in their order, its catalogue keys in that tab's category", () => {
    mountPanel(docJson(page(paragraph("Text"))), "insert");
    const tabs = within(screen.getByRole("tablist", { name: "Insert category" })).getAllByRole("tab");
    expect(tabs.map((t) => t.textContent)).toEqual(["Media", "Data", "Structure", "Content", "Generate"]);
    expect(tabs[0].getAttribute("aria-selected")).toBe("true");
    const seen: Record<string, string[]> = {};
    for (const [id, label] of INSERT_TABS) {
      fireEvent.click(screen.getByRole("tab", { name: label }));
      const body = screen.getByRole("tabpanel");
      seen[id] = within(body).getAllByRole("button").map((b) => b.textContent ?? "");
      for (const [, tiles] of INSERT_SECTIONS[id]) {
        for (const tile of tiles) if ("catalogue" in tile) expect(insertCommand(tile.catalogue).category).toBe(id);
      }
    }
    expect(seen).toEqual({
      media: ["Image", "Rectangle", "Circle", "Line", "Callout"],
      data: ["Chart", "Flowchart", "Table", "Spreadsheet", "Equation"],
      structure: ["Divider", "Callout", "Toggle", "2 columns", "3 columns"],
      content: ["Code block", "Table of contents", "Todo list"],
      generate: ["Chart from text", "Flowchart from text"],
    });
    expect(screen.getByRole("tab", { name: "Generate" }).getAttribute("aria-selected")).toBe("true");
  });

  it("moves between tabs with the arrow keys", () => {
    mountPanel(docJson(page(paragraph("Text"))), "insert");
    const media = screen.getByRole("tab", { name: "Media" });
    media.focus();
    fireEvent.keyDown(media, { key: "ArrowLeft" });
    expect(document.activeElement?.textContent).toBe("Generate");
    fireEvent.keyDown(document.activeElement!, { key: "ArrowRight" });
    expect(document.activeElement?.textContent).toBe("Media");
    fireEvent.keyDown(document.activeElement!, { key: "ArrowRight" });
    expect(screen.getByRole("tab", { name: "Data" }).getAttribute("aria-selected")).toBe("true");
  });

  it.each([
    ["Media", "Image", ["paragraph:Text", "paragraph", "image-block", "paragraph"]],
    ["Media", "Circle", ["paragraph:Text", "paragraph", "shape-block", "paragraph"]],
    ["Data", "Chart", ["paragraph:Text", "paragraph", "chart-block", "paragraph"]],
    ["Data", "Table", ["paragraph:Text", "paragraph", "table-block", "paragraph"]],
    ["Data", "Equation", ["paragraph:Text", "math-block", "paragraph"]],
    ["Structure", "2 columns", ["paragraph:Text", "paragraph", "column", "paragraph"]],
    ["Content", "Todo list", ["paragraph:Text", "paragraph", "todo", "todo", "todo", "paragraph"]],
  ])("%s → %s inserts its nodes at the caret without taking the focus", (tab, button, expected) => {
    const { editor } = mountPanel(docJson(page(paragraph("Text"))), "insert");
    selectText(editor, ["Text", 4]);
    fireEvent.click(screen.getByRole("tab", { name: tab }));
    const target = screen.getByRole("button", { name: button });
    expect(fireEvent.mouseDown(target)).toBe(false);
    fireEvent.click(target);
    expect(outline(editor)).toEqual(expected);
  });

  it("inserts the shape kind the button names", () => {
    const { editor } = mountPanel(docJson(page(paragraph("Text"))), "insert");
    selectText(editor, ["Text", 4]);
    fireEvent.click(screen.getByRole("button", { name: "Line" }));
    expect(storedPages(editor)[0].find((c) => c.type === "shape-block")?.payload).toMatchObject({ kind: "line", layout: "free" });
  });

  it("without a selection inserts at the end of the last page, inside it", () => {
    const { editor } = mountPanel(docJson(page(paragraph("One")), page(paragraph("Two"))), "insert");
    act(() => editor.update(() => {}, { discrete: true }));
    fireEvent.click(screen.getByRole("tab", { name: "Structure" }));
    fireEvent.click(screen.getByRole("button", { name: "Divider" }));
    expect(storedPages(editor).length).toBe(2);
    expect(outline(editor, 1)).toEqual(["paragraph:Two", "paragraph", "divider", "paragraph"]);
  });

  it("generates a chart from a description asked in the page's dialog; both generate buttons wait meanwhile", async () => {
    testBridge().on("generate_chart_config", () => ({ type: "bar", title: "Sales", data: [{ name: "Q1", value: 3 }], xKey: "name", yKey: "value" }));
    const { editor } = mountPanel(docJson(page(paragraph("Text"))), "insert");
    selectText(editor, ["Text", 2]);
    fireEvent.click(screen.getByRole("tab", { name: "Generate" }));
    fireEvent.click(screen.getByRole("button", { name: "Chart from text" }));
    const field = await screen.findByRole("textbox", { name: "Describe the chart to generate:" });
    // The dialog hides the rest of the page from assistive technology meanwhile.
    expect(screen.getByRole("button", { name: "Generating…", hidden: true })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "Flowchart from text", hidden: true })).toHaveProperty("disabled", true);
    fireEvent.change(field, { target: { value: "quarterly sales" } });
    fireEvent.submit(field.closest("form")!);
    await waitFor(() => expect(storedPages(editor).flat().some((c) => c.type === "chart-block")).toBe(true));
    expect(testBridge().callsOf("generate_chart_config")).toEqual([{ description: "quarterly sales" }]);
    await waitFor(() => expect(screen.getByRole("button", { name: "Chart from text" })).toHaveProperty("disabled", false));
  });

  it("a cancelled description inserts nothing", async () => {
    const { editor } = mountPanel(docJson(page(paragraph("Text"))), "insert");
    selectText(editor, ["Text", 2]);
    fireEvent.click(screen.getByRole("tab", { name: "Generate" }));
    fireEvent.click(screen.getByRole("button", { name: "Flowchart from text" }));
    await screen.findByRole("textbox", { name: "Describe the flowchart to generate:" });
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Flowchart from text" })).toHaveProperty("disabled", false));
    expect(outline(editor)).toEqual(["paragraph:Text"]);
    expect(testBridge().callsOf("generate_diagram_code")).toEqual([]);
  });
});

describe("the Format panel", () => {
  it("sets both selected paragraphs to Heading 2, and makes and removes a list", async () => {
    const { editor } = mountPanel(docJson(page(paragraph("First"), paragraph("Second"))), "format");
    selectText(editor, ["First", 0], ["Second", 2]);
    fireEvent.click(screen.getByRole("button", { name: "Heading 2" }));
    await waitFor(() => expect(outline(editor)).toEqual(["h2:First", "h2:Second"]));
    selectText(editor, ["First", 0], ["Second", 2]);
    fireEvent.click(screen.getByRole("button", { name: "Paragraph" }));
    await waitFor(() => expect(outline(editor)).toEqual(["paragraph:First", "paragraph:Second"]));
    selectText(editor, ["First", 0], ["Second", 2]);
    fireEvent.click(screen.getByRole("button", { name: "• Bulleted list" }));
    await waitFor(() => expect(outline(editor)).toEqual(["list:bullet:FirstSecond"]));
    selectText(editor, ["First", 0], ["Second", 2]);
    fireEvent.click(screen.getByRole("button", { name: "Remove list" }));
    await waitFor(() => expect(outline(editor)).toEqual(["paragraph:First", "paragraph:Second"]));
  });
});

describe("the Page panel", () => {
  it("its header and footer fields follow an undo and a redo of their text", async () => {
    const { editor } = mountPanel(docJson(page(paragraph("Text"))), "page");
    // The caret in the text, as when the panel is used: the history starts from that state.
    selectText(editor, ["Text", 0]);
    const firstPage = () => editor.getEditorState().toJSON().root.children[0] as unknown as { page: { headerText: string | null; footerText: string | null } };
    const fields = [
      ["Header text", "headerText", "Draft"],
      ["Footer text", "footerText", "Page end"],
    ] as const;
    for (const [label, field, typed] of fields) {
      fireEvent.change(screen.getByRole("textbox", { name: label }), { target: { value: typed } });
      await waitFor(() => expect(firstPage().page[field]).toBe(typed));
    }
    for (const [label, field] of [...fields].reverse()) {
      act(() => void editor.dispatchCommand(UNDO_COMMAND, undefined));
      await waitFor(() => expect(firstPage().page[field]).toBeNull());
      await waitFor(() => expect(screen.getByRole<HTMLInputElement>("textbox", { name: label }).value).toBe(""));
    }
    for (const [label, field, typed] of fields) {
      act(() => void editor.dispatchCommand(REDO_COMMAND, undefined));
      await waitFor(() => expect(firstPage().page[field]).toBe(typed));
      await waitFor(() => expect(screen.getByRole<HTMLInputElement>("textbox", { name: label }).value).toBe(typed));
    }
  });
});

describe("the Outline panel", () => {
  it("says how to start an outline when there is no heading", () => {
    mountPanel(docJson(page(paragraph("Text"))), "outline");
    expect(document.querySelector(".lumrae-outline-empty")?.textContent).toBe(OUTLINE_EMPTY);
  });

  it("lists each page's own headings, leaving out those in columns or quotes, and updates as the document changes", async () => {
    const inQuote = quote({ type: "heading", version: 1, tag: "h2", format: "", indent: 0, direction: "ltr", children: [text("In a quote")] });
    const { editor } = mountPanel(
      docJson(
        page(heading("h1", "  Introduction  "), columns([heading("h2", "In a column")], [paragraph("x")]), inQuote, heading("h4", "Deep")),
        page(paragraph("no headings")),
        page({ type: "heading", version: 1, tag: "h2", format: "", indent: 0, direction: "ltr", children: [] }),
      ),
      "outline",
    );
    const nav = screen.getByRole("navigation", { name: "Document outline" });
    expect([...nav.querySelectorAll(".lumrae-panel-label, .lumrae-outline-item")].map((e) => `${e.getAttribute("data-level") ?? ""}${e.textContent}`)).toEqual([
      "Page 1", "1Introduction", "3Deep", "Page 3", "2Untitled section",
    ]);
    selectText(editor, ["no headings", 0], ["no headings", 2]);
    setBlockType(editor, "h1");
    await waitFor(() => expect(screen.getByText("Page 2")).toBeTruthy());
    const scroll = vi.fn();
    Element.prototype.scrollIntoView = scroll;
    fireEvent.click(screen.getByRole("button", { name: "Deep" }));
    expect(scroll).toHaveBeenCalledWith({ behavior: "smooth", block: "start" });
    expect((scroll.mock.contexts[0] as HTMLElement).textContent).toBe("Deep");
  });
});
