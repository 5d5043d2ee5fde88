// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import type { LexicalEditor } from "lexical";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { testBridge } from "../../../../test/fakeBridge";
import { useEditorAiActions, type AskDescription } from "../useEditorAiActions";
import { editorOf, rootChildren, select, storedDoc, storedPage, storedParagraph as para, type StoredNode } from "./editorFixture";

let errors: { mock: { calls: unknown[][] } };
beforeEach(() => {
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const TWO_PAGES = storedDoc(storedPage(para("page one")), storedPage(para("page two")));
const CHART = { type: "line", title: "Sales", data: [{ name: "Q1", value: 3 }, { name: "Q2", value: 5 }], xKey: "name", yKey: "value" };

// The root's children as type names, a block's payload after the name.
const shape = (editor: LexicalEditor) =>
  rootChildren(editor).map((c: StoredNode) => (c.type === "paragraph" ? `paragraph(${c.children?.map((t) => t.text).join("") ?? ""})` : c.type));

function hook(editor: LexicalEditor, ask: AskDescription = () => "monthly sales") {
  return renderHook(() => useEditorAiActions(editor, ask)).result;
}

const logged = (text: string) => errors.mock.calls.some((c: unknown[]) => c[0] === text);

describe("a chart from a description", () => {
  it("with the caret inside a page, goes right after that page, outside it, with an empty paragraph", async () => {
    const editor = editorOf(TWO_PAGES);
    select(editor, ["page one", 2]);
    testBridge().on("generate_chart_config", () => JSON.stringify(CHART));
    const actions = hook(editor);
    await act(() => actions.current.generateChartFromPrompt());
    expect(testBridge().callsOf("generate_chart_config")).toEqual([{ description: "monthly sales" }]);
    expect(shape(editor)).toEqual(["page", "chart-block", "paragraph()", "page"]);
    expect(rootChildren(editor)[1].payload).toEqual({ config: CHART });
    expect(rootChildren(editor)[0].children?.map((c) => c.type)).toEqual(["paragraph"]);
  });

  it("with no selection, goes to the end between empty paragraphs", async () => {
    const editor = editorOf(TWO_PAGES);
    testBridge().on("generate_chart_config", () => CHART);
    const actions = hook(editor);
    await expect(act(() => actions.current.generateChartFromPrompt())).resolves.toBe(true);
    expect(shape(editor)).toEqual(["page", "page", "paragraph()", "chart-block", "paragraph()"]);
  });

  it("is placed by the node remembered before the call, even when the caret moves meanwhile", async () => {
    const editor = editorOf(TWO_PAGES);
    select(editor, ["page one", 0]);
    let answer: (v: unknown) => void = () => {};
    testBridge().on("generate_chart_config", () => new Promise((r) => (answer = r)));
    const actions = hook(editor);
    let done!: Promise<boolean>;
    act(() => {
      done = actions.current.generateChartFromPrompt();
    });
    expect(actions.current.isActionRunning).toBe(true);
    select(editor, ["page two", 0]);
    await act(async () => {
      answer(CHART);
      await done;
    });
    expect(shape(editor)).toEqual(["page", "chart-block", "paragraph()", "page"]);
    expect(actions.current.isActionRunning).toBe(false);
  });

  it("keeps only what a chart is made of, within its limits", async () => {
    const editor = editorOf(TWO_PAGES);
    const rows = Array.from({ length: 1500 }, (_, i) => ({ name: `r${i}`, value: i, onclick: "<script>" }));
    testBridge().on("generate_chart_config", () => ({ type: "bar", title: "t".repeat(5000), data: rows, html: "<img src=x onerror=alert(1)>" }));
    const actions = hook(editor);
    await act(() => actions.current.generateChartFromPrompt());
    const config = rootChildren(editor).find((c) => c.type === "chart-block")!.payload!.config as Record<string, unknown>;
    expect(Object.keys(config).sort()).toEqual(["data", "title", "type"]);
    expect((config.title as string).length).toBe(200);
    expect((config.data as unknown[]).length).toBe(1000);
  });

  it.each<[string, AskDescription, (() => unknown) | null]>([
    ["a cancelled prompt", () => null, null],
    ["an empty description", () => "   ", null],
    ["a model failure", () => "sales", () => Promise.reject("Inference stream error")],
    ["an answer that is not a chart", () => "sales", () => ({ type: "bar", data: "rows" })],
    ["an answer that is not JSON", () => "sales", () => "Sure! Here is your chart"],
  ])("%s changes nothing", async (_case, ask, answer) => {
    const editor = editorOf(TWO_PAGES);
    if (answer) testBridge().on("generate_chart_config", answer);
    const before = JSON.stringify(editor.getEditorState().toJSON());
    const actions = hook(editor, ask);
    await expect(act(() => actions.current.generateChartFromPrompt())).resolves.toBe(false);
    expect(JSON.stringify(editor.getEditorState().toJSON())).toBe(before);
    expect(logged("Chart generation failed:")).toBe(answer !== null);
    expect(actions.current.isActionRunning).toBe(false);
    if (!answer) expect(testBridge().callsOf("generate_chart_config")).toEqual([]);
  });

  it("asks with the chart prompt text", async () => {
    const ask = vi.fn<AskDescription>(() => null);
    const actions = hook(editorOf(TWO_PAGES), ask);
    await act(() => actions.current.generateChartFromPrompt());
    expect(ask).toHaveBeenCalledWith("Describe the chart to generate:");
  });

  it("waits for an answer given later, as an in-page dialog gives it", async () => {
    const editor = editorOf(TWO_PAGES);
    const actions = hook(editor, () => new Promise((resolve) => setTimeout(() => resolve(null), 5)));
    await expect(act(() => actions.current.generateChartFromPrompt())).resolves.toBe(false);
    expect(actions.current.isActionRunning).toBe(false);
  });
});

describe("a flowchart from a description", () => {
  it("inserts the Mermaid code after the caret's page", async () => {
    const editor = editorOf(TWO_PAGES);
    select(editor, ["page two", 1]);
    const ask = vi.fn<AskDescription>(() => "login flow");
    testBridge().on("generate_diagram_code", () => "  flowchart TD\r\n  A-->B  ");
    const actions = hook(editor, ask);
    await act(() => actions.current.generateDiagramFromPrompt());
    expect(ask).toHaveBeenCalledWith("Describe the flowchart to generate:");
    expect(shape(editor)).toEqual(["page", "page", "diagram-block", "paragraph()"]);
    expect(rootChildren(editor)[2].payload).toEqual({ code: "flowchart TD\n  A-->B" });
  });

  it.each<[string, () => unknown]>([
    ["no code", () => "   "],
    ["code too large to draw", () => `flowchart TD\n${"A-->B\n".repeat(10_000)}`],
    ["a model failure", () => Promise.reject("boom")],
  ])("%s is logged and changes nothing", async (_case, answer) => {
    const editor = editorOf(TWO_PAGES);
    testBridge().on("generate_diagram_code", answer);
    const before = JSON.stringify(editor.getEditorState().toJSON());
    const actions = hook(editor);
    await expect(act(() => actions.current.generateDiagramFromPrompt())).resolves.toBe(false);
    expect(JSON.stringify(editor.getEditorState().toJSON())).toBe(before);
    expect(logged("Diagram generation failed:")).toBe(true);
  });
});

describe("a spreadsheet block", () => {
  const sheet = (id: string) => ({ id, name: id, cells: {}, columnNames: {}, rowNames: {} });
  const NO_SHEETS = { id: "wb-empty", title: "Empty book", data: { sheets: [] } };
  const BROKEN = { id: "wb-broken", title: "Broken", data: "{not json" };
  const SALES = { id: "wb-sales", title: "Sales book", data: JSON.stringify({ sheets: [sheet("s-1"), sheet("s-2")] }) };
  const LATER = { id: "wb-later", title: "Later", data: { sheets: [sheet("l-1")] } };

  it.each<[string, unknown[], Record<string, string>]>([
    ["binds the first workbook that has a sheet, and its first sheet", [NO_SHEETS, BROKEN, SALES, LATER], { spreadsheetId: "wb-sales", sheetId: "s-1", title: "Sales book" }],
    ["with none that has a sheet, is unbound and titled Spreadsheet", [NO_SHEETS, BROKEN], { spreadsheetId: "", sheetId: "", title: "Spreadsheet" }],
    ["with no spreadsheets at all, is unbound", [], { spreadsheetId: "", sheetId: "", title: "Spreadsheet" }],
  ])("%s", async (_case, records, payload) => {
    const editor = editorOf(storedDoc(para("before"), para("after")));
    select(editor, ["before", 6]);
    testBridge().on("get_spreadsheets", () => records);
    const actions = hook(editor);
    await expect(act(() => actions.current.createSpreadsheetBlock())).resolves.toBe(true);
    expect(testBridge().callsOf("get_spreadsheets")).toEqual([{}]);
    const table = rootChildren(editor).filter((c) => c.type === "table-block");
    expect(table.map((t) => t.payload)).toEqual([payload]);
    const types = shape(editor);
    const at = types.indexOf("table-block");
    expect(types.slice(at - 1, at + 2)).toEqual(["paragraph()", "table-block", "paragraph()"]);
    expect(types[0]).toBe("paragraph(before)");
  });

  it("without a range selection inserts nothing", async () => {
    const editor = editorOf(storedDoc(para("text")));
    testBridge().on("get_spreadsheets", () => [SALES]);
    const actions = hook(editor);
    await expect(act(() => actions.current.createSpreadsheetBlock())).resolves.toBe(false);
    expect(shape(editor)).toEqual(["paragraph(text)"]);
  });

  it("a failed list is logged and inserts nothing", async () => {
    const editor = editorOf(storedDoc(para("text")));
    select(editor, ["text", 0]);
    testBridge().on("get_spreadsheets", () => Promise.reject("database locked"));
    const actions = hook(editor);
    await expect(act(() => actions.current.createSpreadsheetBlock())).resolves.toBe(false);
    expect(shape(editor)).toEqual(["paragraph(text)"]);
    expect(errors).toHaveBeenCalledWith("Spreadsheet block insert failed:", "database locked");
    expect(actions.current.isActionRunning).toBe(false);
  });
});

describe("the running flag", () => {
  it("a second action while one runs does nothing, and each user of the hook has its own flag", async () => {
    const editor = editorOf(TWO_PAGES);
    let answer: (v: unknown) => void = () => {};
    testBridge().on("generate_chart_config", () => new Promise((r) => (answer = r)));
    const first = hook(editor);
    const second = hook(editor);
    let done!: Promise<boolean>;
    act(() => {
      done = first.current.generateChartFromPrompt();
    });
    await expect(act(() => first.current.generateChartFromPrompt())).resolves.toBe(false);
    expect([first.current.isActionRunning, second.current.isActionRunning]).toEqual([true, false]);
    await act(async () => {
      answer(CHART);
      await done;
    });
    expect(shape(editor).filter((t) => t === "chart-block")).toHaveLength(1);
  });
});
