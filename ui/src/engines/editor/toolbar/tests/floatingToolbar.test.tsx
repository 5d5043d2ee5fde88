// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import type { LexicalEditor } from "lexical";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { FloatingToolbar, toolbarPlace } from "../FloatingToolbar";
import { docJson, heading, link, mountTools, page, paragraph, pressKey, selectText, storedPages, text, type Stored } from "./toolsHarness";

describe("where the toolbar goes", () => {
  const editorBox = { left: 100, right: 900 };
  const size = { width: 300, height: 40 };
  it.each([
    ["centred over the selection, 8 px above it", { left: 400, right: 500, top: 300, bottom: 320 }, { left: 300, top: 252 }],
    ["kept 8 px inside the editor's left side", { left: 100, right: 120, top: 300, bottom: 320 }, { left: 108, top: 252 }],
    ["kept 8 px inside the editor's right side", { left: 880, right: 900, top: 300, bottom: 320 }, { left: 592, top: 252 }],
    ["below the selection when there is no room above", { left: 400, right: 500, top: 30, bottom: 50 }, { left: 300, top: 58 }],
  ])("%s", (_case, selection, expected) => {
    expect(toolbarPlace(selection, editorBox, size, 1200)).toEqual(expected);
  });

  it("stays inside a window narrower than the editor", () => {
    expect(toolbarPlace({ left: 700, right: 760, top: 300, bottom: 320 }, editorBox, size, 800)).toEqual({ left: 492, top: 252 });
  });
});

// A laid-out selection: the toolbar shows only over a selection with a width.
beforeEach(() => {
  vi.spyOn(Range.prototype, "getBoundingClientRect").mockReturnValue(new DOMRect(200, 300, 120, 18));
});
afterEach(() => vi.restoreAllMocks());

const runs = (editor: LexicalEditor): Stored[] => {
  const out: Stored[] = [];
  const walk = (n: Stored) => (n.type === "text" ? out.push(n) : (n.children ?? []).forEach(walk));
  storedPages(editor).flat().forEach(walk);
  return out;
};
const toolbar = () => screen.getByRole("toolbar", { name: "Text formatting" });

function domText(root: HTMLElement, t: string): Node {
  const span = [...root.querySelectorAll("span[data-lexical-text]")].find((s) => s.textContent === t);
  if (!span?.firstChild) throw new Error(`no drawn text "${t}"`);
  return span.firstChild;
}

function mountSelected(json: string, from: [string, number], to: [string, number]) {
  const mounted = mountTools(json, <FloatingToolbar />);
  mounted.root.focus();
  selectText(mounted.editor, from, to);
  // The window's selection is the same range, as a browser would have it.
  act(() => window.getSelection()?.setBaseAndExtent(domText(mounted.root, from[0]), from[1], domText(mounted.root, to[0]), to[1]));
  act(() => mounted.editor.update(() => {}, { discrete: true }));
  return mounted;
}

describe("the floating toolbar", () => {
  it("shows over a range with the block type and the pressed marks, and hides for a caret", async () => {
    const { editor } = mountSelected(docJson(page(heading("h2", "Title"), paragraph(text("Bold", 1)))), ["Title", 0], ["Title", 3]);
    expect((within(toolbar()).getByRole("combobox", { name: "Block type" }) as HTMLSelectElement).value).toBe("h2");
    selectText(editor, ["Bold", 0], ["Bold", 4]);
    await waitFor(() => expect(screen.getByRole("button", { name: /^Bold/ }).getAttribute("aria-pressed")).toBe("true"));
    expect(screen.getByRole("button", { name: /^Bold/ }).title).toMatch(/^Bold \((⌘B|Ctrl\+B)\)$/);
    expect(screen.getByRole("button", { name: /^Italic/ }).getAttribute("aria-pressed")).toBe("false");
    selectText(editor, ["Bold", 2]);
    await waitFor(() => expect(screen.queryByRole("toolbar")).toBeNull());
  });

  it("offers its controls in order, and a press on it keeps the editor's focus", () => {
    mountSelected(docJson(page(paragraph("Some text"))), ["Some text", 0], ["Some text", 4]);
    const names = within(toolbar()).getAllByRole("button").map((b) => b.getAttribute("aria-label") ?? b.querySelector(".sr-only")?.textContent);
    expect(names).toEqual([
      expect.stringMatching(/^Bold/), expect.stringMatching(/^Italic/), expect.stringMatching(/^Underline/), "Strikethrough", "Inline code", "Highlight", "Subscript", "Superscript",
      "Align left", "Align center", "Align right", "Justify", "Insert link", "More formatting",
    ]);
    expect(fireEvent.mouseDown(screen.getByRole("button", { name: "Justify" }))).toBe(false);
  });

  it("aligns, links a safe address through the page's dialog, and refuses an unsafe one", async () => {
    const { editor } = mountSelected(docJson(page(paragraph("Read this"))), ["Read this", 5], ["Read this", 9]);
    fireEvent.click(screen.getByRole("button", { name: "Align center" }));
    await waitFor(() => expect(storedPages(editor)[0][0].format).toBe("center"));
    fireEvent.click(screen.getByRole("button", { name: "Insert link" }));
    const field = await screen.findByRole("textbox", { name: "Link URL" });
    expect((field as HTMLInputElement).value).toBe("https://");
    fireEvent.change(field, { target: { value: "javascript:alert(1)" } });
    fireEvent.submit(field.closest("form")!);
    expect(screen.getByRole("alert").textContent).toMatch(/web and mail addresses/);
    fireEvent.change(field, { target: { value: " https://example.org/a " } });
    fireEvent.submit(field.closest("form")!);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await waitFor(() => {
      const linkNode = storedPages(editor)[0][0].children?.find((c) => c.type === "link");
      expect(linkNode).toMatchObject({ url: "https://example.org/a", rel: "noreferrer" });
      expect(linkNode?.children?.[0].text).toBe("this");
    });
  });

  it("a cancelled link dialog changes nothing; inside a link it offers Remove link, which keeps the text", async () => {
    const { editor } = mountSelected(docJson(page(paragraph("See ", link("https://example.org", "the site")))), ["the site", 0], ["the site", 3]);
    fireEvent.click(screen.getByRole("button", { name: "Insert link" }));
    fireEvent.click(await screen.findByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(storedPages(editor)[0][0].children?.[1].url).toBe("https://example.org");
    fireEvent.click(screen.getByRole("button", { name: "Remove link" }));
    await waitFor(() => expect(storedPages(editor)[0][0].children?.some((c) => c.type === "link")).toBe(false));
    expect(runs(editor).map((r) => r.text).join("")).toBe("See the site");
  });

  it("opens More formatting, whose colour pickers set the text and highlight colours", async () => {
    const { editor } = mountSelected(docJson(page(paragraph("Colour me"))), ["Colour me", 0], ["Colour me", 6]);
    fireEvent.click(screen.getByRole("button", { name: "More formatting" }));
    const popup = screen.getByRole("group", { name: "More formatting" });
    expect((within(popup).getByRole("button", { name: "Decrease indent" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(within(popup).getByRole("button", { name: "Text color" }));
    const swatches = within(popup).getByRole("group", { name: "Text color" });
    expect(within(swatches).getAllByRole("button")).toHaveLength(14);
    fireEvent.click(within(swatches).getByRole("button", { name: "#dc2626" }));
    await waitFor(() => expect(runs(editor)[0].style).toBe("color: #dc2626"));
    fireEvent.click(within(popup).getByRole("button", { name: "Highlight" }));
    const highlights = within(popup).getByRole("group", { name: "Highlight" });
    expect(within(highlights).getAllByRole("button").map((b) => b.title)[0]).toBe("None");
    fireEvent.click(within(highlights).getByRole("button", { name: "#fde68a" }));
    await waitFor(() => expect(runs(editor)[0].style).toBe("color: #dc2626; background-color: #fde68a"));
  });

  it("sets font and size, indents and clears from More formatting, and closes it on Escape", async () => {
    const { editor } = mountSelected(docJson(page(paragraph("Colour me"))), ["Colour me", 0], ["Colour me", 6]);
    fireEvent.click(screen.getByRole("button", { name: "More formatting" }));
    const popup = screen.getByRole("group", { name: "More formatting" });
    fireEvent.change(within(popup).getByRole("combobox", { name: "Font size" }), { target: { value: "24" } });
    fireEvent.change(within(popup).getByRole("combobox", { name: "Font family" }), { target: { value: "Georgia, serif" } });
    await waitFor(() => expect(runs(editor)[0].style).toBe("font-size: 24px; font-family: Georgia, serif"));
    // The control shows the selection's size once the toolbar has read the new state.
    await waitFor(() => expect((within(popup).getByRole("combobox", { name: "Font size" }) as HTMLSelectElement).value).toBe("24"));
    fireEvent.click(within(popup).getByRole("button", { name: "Increase indent" }));
    await waitFor(() => expect(storedPages(editor)[0][0].indent).toBe(1));
    fireEvent.click(within(popup).getByRole("button", { name: /Clear formatting/ }));
    await waitFor(() => expect(runs(editor)[0].style).toBe(""));
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(screen.queryByRole("group", { name: "More formatting" })).toBeNull();
    expect(screen.getByRole("toolbar")).toBeTruthy();
  });

  it("is reached from the text by Alt+F10, walked with the arrows, and left with Escape", async () => {
    const { root } = mountSelected(docJson(page(paragraph("Keys only"))), ["Keys only", 0], ["Keys only", 4]);
    pressKey(root, "F10", { altKey: true });
    expect(document.activeElement).toBe(screen.getByRole("combobox", { name: "Block type" }));
    const bold = screen.getByRole("button", { name: /^Bold/ });
    bold.focus();
    fireEvent.keyDown(bold, { key: "ArrowRight" });
    expect(document.activeElement).toBe(screen.getByRole("button", { name: /^Italic/ }));
    fireEvent.keyDown(document.activeElement!, { key: "ArrowLeft" });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowLeft" });
    expect(document.activeElement).toBe(screen.getByRole("combobox", { name: "Block type" }));
    fireEvent.keyDown(bold, { key: "Escape" });
    await waitFor(() => expect(document.activeElement).toBe(root));
  });
});
