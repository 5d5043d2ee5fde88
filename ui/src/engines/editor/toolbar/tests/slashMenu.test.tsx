// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { $getRoot, $getSelection, $isRangeSelection, $setSelection, UNDO_COMMAND, type LexicalEditor } from "lexical";
import { describe, expect, it } from "vitest";

import { INSERT_CATALOGUE, insertCommand, matchingCommands, type InsertCommand } from "../insertCatalogue";
import { SlashMenu } from "../SlashMenu";
import { slashQueryOf } from "../slashTrigger";
import { docJson, mountTools, outline, page, paragraph, pressKey, selectText, storedPages } from "./toolsHarness";

const titles = (query: string) => matchingCommands(query).map((c) => c.title);

describe("what opens the slash menu", () => {
  it.each([
    ["a slash at the start", "/", ""],
    ["a slash after a space, with its word", "Intro /col", "col"],
    ["a slash after a no-break space", "Intro\u00a0/h2", "h2"],
    ["the query in lower case", "/HeAd", "head"],
    ["a slash after a letter", "a/he", null],
    ["an address", "see http://x", null],
    ["a space after the query", "/col ", null],
    ["punctuation in the query", "/co-l", null],
  ])("%s", (_case, before, query) => {
    expect(slashQueryOf(before)?.query ?? null).toBe(query);
  });

  it.each([
    ["col", ["Toggle", "Two columns", "Three columns"]],
    ["table", ["Table of contents", "Table"]],
    ["page", ["Page break"]],
    ["zzz", []],
  ])("'/%s' lists %j in catalogue order", (query, expected) => {
    expect(titles(query)).toEqual(expected);
  });

  it("lists all 21 entries for an empty query, in the catalogue's order", () => {
    expect(matchingCommands("").map((c) => c.key)).toEqual([
      "h1", "h2", "h3", "paragraph", "quote", "bullet", "number", "todos", "divider", "callout", "toggle",
      "code", "columns2", "columns3", "toc", "image", "table", "chart", "flowchart", "equation", "pagebreak",
    ]);
  });
});

// The first page's children after each entry is run at the end of "Intro".
const AFTER_INTRO: Record<string, string[]> = {
  h1: ["paragraph:Intro", "h1"],
  h2: ["paragraph:Intro", "h2"],
  h3: ["paragraph:Intro", "h3"],
  paragraph: ["paragraph:Intro", "paragraph"],
  quote: ["paragraph:Intro", "quote"],
  bullet: ["paragraph:Intro", "list:bullet"],
  number: ["paragraph:Intro", "list:number"],
  todos: ["paragraph:Intro", "paragraph", "todo", "todo", "todo", "paragraph"],
  divider: ["paragraph:Intro", "paragraph", "divider", "paragraph"],
  callout: ["paragraph:Intro", "paragraph", "callout", "paragraph"],
  toggle: ["paragraph:Intro", "paragraph", "toggle", "paragraph"],
  code: ["paragraph:Intro", "paragraph", "code-block", "paragraph"],
  columns2: ["paragraph:Intro", "paragraph", "column", "paragraph"],
  columns3: ["paragraph:Intro", "paragraph", "column", "paragraph"],
  toc: ["paragraph:Intro", "paragraph", "toc", "paragraph"],
  image: ["paragraph:Intro", "paragraph", "image-block", "paragraph"],
  table: ["paragraph:Intro", "paragraph", "table-block", "paragraph"],
  chart: ["paragraph:Intro", "paragraph", "chart-block", "paragraph"],
  flowchart: ["paragraph:Intro", "paragraph", "diagram-block", "paragraph"],
  equation: ["paragraph:Intro", "paragraph", "math-block", "paragraph"],
  pagebreak: ["paragraph:Intro"],
};

function typed(editor: LexicalEditor, root: HTMLElement, text: string) {
  // The text arrives as the editor's own update, the way typing does.
  act(() => {
    editor.update(() => {
      const selection = $getSelection();
      if ($isRangeSelection(selection)) selection.insertText(text);
    }, { discrete: true });
  });
  return root;
}

describe("running an entry from the menu", () => {
  it.each(INSERT_CATALOGUE.map((c) => [c.key, c.title] as const))("%s (%s) by Enter: the query is gone and the nodes land after the text", (key, title) => {
    const { editor, root } = mountTools(docJson(page(paragraph("Intro"))), <SlashMenu />);
    selectText(editor, ["Intro", 5]);
    // The title's first word finds the entry, not always as the first one listed.
    typed(editor, root, " /" + title.split(" ")[0].toLowerCase());
    const options = screen.getAllByRole("option");
    const at = options.findIndex((o) => o.querySelector(".lumrae-slash__title")?.textContent === title);
    expect(at).toBeGreaterThanOrEqual(0);
    for (let i = 0; i < at; i++) pressKey(root, "ArrowDown");
    expect(screen.getByRole("option", { selected: true }).textContent).toContain(title);
    pressKey(root, "Enter");
    expect(screen.queryByRole("listbox")).toBeNull();
    // "Intro " keeps its space; the "/" and the query are gone.
    expect(outline(editor)).toEqual(AFTER_INTRO[key].map((l) => l.replace("paragraph:Intro", "paragraph:Intro ")));
    if (key === "pagebreak") expect(storedPages(editor).length).toBe(2);
  });

  it("puts the caret in a new heading, so typing fills it", () => {
    const { editor, root } = mountTools(docJson(page(paragraph("Intro"))), <SlashMenu />);
    selectText(editor, ["Intro", 5]);
    typed(editor, root, " /h2");
    pressKey(root, "Enter");
    typed(editor, root, "Method");
    expect(outline(editor)).toEqual(["paragraph:Intro ", "h2:Method"]);
  });

  it("inserts between the two halves of a paragraph when the caret is inside it", () => {
    const { editor, root } = mountTools(docJson(page(paragraph("Before after"))), <SlashMenu />);
    selectText(editor, ["Before after", 7]);
    typed(editor, root, "/divider");
    pressKey(root, "Enter");
    expect(outline(editor)).toEqual(["paragraph:Before ", "paragraph", "divider", "paragraph:after"]);
  });

  it("is one undo step: undo brings back the typed query and no block", async () => {
    const { editor, root } = mountTools(docJson(page(paragraph("Intro"))), <SlashMenu />);
    selectText(editor, ["Intro", 5]);
    typed(editor, root, " /chart");
    pressKey(root, "Enter");
    expect(outline(editor)).toContain("chart-block");
    act(() => void editor.dispatchCommand(UNDO_COMMAND, undefined));
    await waitFor(() => expect(outline(editor)).toEqual(["paragraph:Intro /chart"]));
  });
});

describe("the menu's keys and mouse", () => {
  it("wraps the highlight at both ends and closes on Escape until the query changes", () => {
    const { editor, root } = mountTools(docJson(page(paragraph("Intro"))), <SlashMenu />);
    selectText(editor, ["Intro", 5]);
    typed(editor, root, " /col");
    const highlighted = () => screen.getByRole("option", { selected: true }).textContent;
    expect(highlighted()).toContain("Toggle");
    pressKey(root, "ArrowUp");
    expect(highlighted()).toContain("Three columns");
    pressKey(root, "ArrowDown");
    expect(highlighted()).toContain("Toggle");
    pressKey(root, "ArrowDown");
    pressKey(root, "ArrowDown");
    pressKey(root, "ArrowDown");
    expect(highlighted()).toContain("Toggle");
    pressKey(root, "Escape");
    expect(screen.queryByRole("listbox")).toBeNull();
    // An update that does not change the query keeps it closed.
    act(() => editor.update(() => {}, { discrete: true }));
    expect(screen.queryByRole("listbox")).toBeNull();
    typed(editor, root, "u");
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual([expect.stringContaining("Two columns"), expect.stringContaining("Three columns")]);
  });

  it("shows nothing when no entry matches, and leaves the arrows to the editor", () => {
    const { editor, root } = mountTools(docJson(page(paragraph("Intro"))), <SlashMenu />);
    selectText(editor, ["Intro", 5]);
    typed(editor, root, " /zzz");
    expect(screen.queryByRole("listbox")).toBeNull();
    const down = new KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true, cancelable: true });
    act(() => void root.dispatchEvent(down));
    expect(down.defaultPrevented).toBe(false);
  });

  it("runs an entry on a mouse press, and names the highlighted entry on the editor", () => {
    const { editor, root } = mountTools(docJson(page(paragraph("Intro"))), <SlashMenu />);
    selectText(editor, ["Intro", 5]);
    typed(editor, root, " /");
    const quote = screen.getByRole("option", { name: /Quote/ });
    fireEvent.mouseEnter(quote);
    expect(root.getAttribute("aria-activedescendant")).toBe(quote.id);
    const pressed = fireEvent.mouseDown(quote);
    expect(pressed).toBe(false);
    expect(outline(editor)).toEqual(["paragraph:Intro ", "quote"]);
    expect(root.hasAttribute("aria-activedescendant")).toBe(false);
  });
});

describe("insert commands outside the menu", () => {
  // The command alone in one update: its own check of the selection decides.
  const runInsertCommand = (editor: LexicalEditor, command: InsertCommand) => editor.update(() => command.$insert(editor), { discrete: true });

  it("do nothing without a range selection", () => {
    const { editor } = mountTools(docJson(page(paragraph("Intro"))), null);
    act(() => editor.update(() => $setSelection(null), { discrete: true }));
    for (const c of INSERT_CATALOGUE) act(() => runInsertCommand(editor, c));
    expect(outline(editor)).toEqual(["paragraph:Intro"]);
    expect(editor.getEditorState().read(() => $getRoot().getChildrenSize())).toBe(1);
  });

  it("insert inside a column item when the caret is there", () => {
    const json = docJson(page({ type: "column", version: 1, format: "", indent: 0, direction: "ltr", columns: 2, children: [
      { type: "column-item", version: 1, format: "", indent: 0, direction: "ltr", children: [paragraph("Left")] },
      { type: "column-item", version: 1, format: "", indent: 0, direction: "ltr", children: [paragraph("Right")] },
    ] }));
    const { editor } = mountTools(json, null);
    selectText(editor, ["Left", 4]);
    act(() => runInsertCommand(editor, insertCommand("divider")));
    const item = storedPages(editor)[0][0].children?.[0];
    expect(item?.children?.map((c) => c.type)).toEqual(["paragraph", "paragraph", "divider", "paragraph"]);
  });
});
