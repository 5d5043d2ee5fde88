// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { createMathNode, NEW_EQUATION } from "../blocks/math/mathNode";
import { MAX_EXPRESSION_LENGTH, renderMath } from "../blocks/math";
import { mountDoc, storedBlock, storedFormOf, storedParagraph, type StoredChild } from "./fixtures/blockDoc";

// The real KaTeX unless a test takes over the typesetting.
const typesetter = vi.hoisted(() => ({ override: null as null | ((expression: string, display: boolean) => Promise<string>) }));
vi.mock("../blocks/math", async (importOriginal) => {
  const real = await importOriginal<typeof import("../blocks/math")>();
  return { ...real, renderMath: (e: string, d: boolean) => (typesetter.override ? typesetter.override(e, d) : real.renderMath(e, d)) };
});
afterEach(() => {
  typesetter.override = null;
});

/** Typesetting under the test's control: each call waits until the test settles it. */
function manualTypesetter() {
  const calls: { expression: string; resolve: (html: string) => void; reject: (err: Error) => void }[] = [];
  typesetter.override = (expression) => new Promise((resolve, reject) => calls.push({ expression, resolve, reject }));
  const settle = async (i: number, how: { html: string } | { error: string }) => {
    await act(async () => {
      if ("html" in how) calls[i].resolve(how.html);
      else calls[i].reject(new Error(how.error));
    });
  };
  return { calls, settle };
}

// An inline equation stands in a paragraph of its own when it is not in one.
const mathOf = (children: StoredChild[]): Record<string, unknown> | undefined =>
  children.map((c) => (c.type === "math-block" ? c.payload : mathOf(((c as { children?: StoredChild[] }).children ?? [])))).find((p) => p !== undefined);
const element = () => document.querySelector("[data-math-block]") as HTMLElement;
const formula = () => document.querySelector(".editor-equation__formula") as HTMLElement;

describe("equation from the block menu", () => {
  it("is a block equation E = mc^2, typeset in display mode; switched to inline it stays inline", async () => {
    const stored = storedFormOf(() => createMathNode(NEW_EQUATION));
    expect(stored).toEqual({ type: "math-block", version: 1, payload: { mode: "block", expression: "E = mc^2" } });
    const { last } = mountDoc(storedParagraph("Energy"), stored);

    await waitFor(() => expect(document.querySelector(".katex-display")).toBeTruthy(), { timeout: 10000 });
    expect(element().getAttribute("data-math-block")).toBe("block");
    expect(element().style.display).toBe("block");
    expect(document.querySelector(".block-frame")).toBeTruthy();
    expect(document.querySelector(".katex-mathml annotation")?.textContent).toBe("E = mc^2");
    expect(screen.getByText("Equation")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Edit" })).toBeTruthy();

    fireEvent.click(screen.getByTitle("Show inline with text"));
    await waitFor(() => expect(mathOf(last())).toEqual({ mode: "inline", expression: "E = mc^2" }));
    await waitFor(() => expect(document.querySelector(".editor-equation-inline .katex")).toBeTruthy());
    expect(element().getAttribute("data-math-block")).toBe("inline");
    expect(element().style.display).toBe("inline-block");
    expect(document.querySelector(".katex-display")).toBeNull();
    // No frame and no way back to block mode.
    expect(document.querySelector(".block-frame")).toBeNull();
    expect(screen.queryByTitle("Show inline with text")).toBeNull();

    // Editing the inline equation keeps it inline.
    fireEvent.doubleClick(document.querySelector(".editor-equation-inline") as HTMLElement);
    const field = screen.getByPlaceholderText("E = mc^2");
    fireEvent.change(field, { target: { value: "a^2 + b^2" } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(mathOf(last())).toEqual({ mode: "inline", expression: "a^2 + b^2" }));
    expect(element().getAttribute("data-math-block")).toBe("inline");
  });
});

describe("equation without an expression", () => {
  it.each([
    ["no payload at all", undefined],
    ["an empty inline one", { mode: "inline", expression: "" }],
    ["a blank inline one", { mode: "inline", expression: "   " }],
    ["an empty block one", { mode: "block", expression: "" }],
    ["a blank block one", { mode: "block", expression: " \n\t" }],
  ])("shows \"Type an equation\", without the error colour, for %s", async (_case, payload) => {
    const render = vi.fn(() => Promise.reject(new Error("must not be called")));
    typesetter.override = render;
    mountDoc(storedBlock("math-block", payload));
    await act(async () => {});
    const empty = screen.getByText("Type an equation");
    expect(empty.classList.contains("editor-equation__empty")).toBe(true);
    expect(document.querySelector(".editor-equation--error")).toBeNull();
    expect(render).not.toHaveBeenCalled();
  });

  it("clears the formula and its error when the expression is emptied", async () => {
    const t = manualTypesetter();
    const { last } = mountDoc(storedBlock("math-block", { mode: "block", expression: "x" }));
    await t.settle(0, { error: "bad" });
    expect(formula().classList.contains("editor-equation--error")).toBe(true);
    fireEvent.doubleClick(document.querySelector(".editor-equation") as HTMLElement);
    const field = screen.getByPlaceholderText("\\frac{a}{b}");
    fireEvent.change(field, { target: { value: "  " } });
    fireEvent.blur(field);
    await waitFor(() => expect(mathOf(last())?.expression).toBe("  "));
    expect(screen.getByText("Type an equation")).toBeTruthy();
    expect(document.querySelector(".editor-equation--error")).toBeNull();
    expect(t.calls).toHaveLength(1);
  });
});

describe("editing an equation", () => {
  it.each([
    ["Enter", (f: HTMLElement) => expect(fireEvent.keyDown(f, { key: "Enter" })).toBe(false)],
    ["Escape", (f: HTMLElement) => expect(fireEvent.keyDown(f, { key: "Escape" })).toBe(false)],
    ["leaving the field", (f: HTMLElement) => fireEvent.blur(f)],
    ["the Done button", () => fireEvent.click(screen.getByRole("button", { name: "Done" }))],
  ])("%s ends editing and writes the working text; typing alone writes nothing", async (_case, end) => {
    const { last, states } = mountDoc(storedBlock("math-block", { mode: "block", expression: "x^2", layout: "inline" }));
    await waitFor(() => expect(formula().querySelector(".katex")).toBeTruthy(), { timeout: 10000 });
    fireEvent.doubleClick(document.querySelector(".editor-equation") as HTMLElement);
    const field = screen.getByPlaceholderText("\\frac{a}{b}") as HTMLTextAreaElement;
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 3]);
    expect(screen.getByRole("button", { name: "Done" })).toBeTruthy();

    const before = states.length;
    fireEvent.change(field, { target: { value: "\\sqrt{y}" } });
    // Shift+Enter is a new line, not the end of the edit.
    expect(fireEvent.keyDown(field, { key: "Enter", shiftKey: true })).toBe(true);
    await act(async () => {});
    expect(states.length).toBe(before);
    expect(screen.getByPlaceholderText("\\frac{a}{b}")).toBe(field);

    end(field);
    await waitFor(() => expect(mathOf(last())).toEqual({ mode: "block", expression: "\\sqrt{y}", layout: "inline" }));
    expect(screen.queryByPlaceholderText("\\frac{a}{b}")).toBeNull();
    await waitFor(() => expect(document.querySelector(".editor-equation__formula .katex-mathml annotation")?.textContent).toBe("\\sqrt{y}"));
  });

  it("starts editing an inline equation with a click on the formula, selecting its text", async () => {
    const { last } = mountDoc(storedBlock("math-block", { expression: "n!" }));
    await waitFor(() => expect(formula().querySelector(".katex")).toBeTruthy(), { timeout: 10000 });
    fireEvent.click(formula());
    const field = screen.getByPlaceholderText("E = mc^2") as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 2]);
    fireEvent.change(field, { target: { value: "n!!" } });
    expect(fireEvent.keyDown(field, { key: "Escape" })).toBe(false);
    await waitFor(() => expect(mathOf(last())).toEqual({ expression: "n!!" }));
  });

  it("does not typeset while the equation is edited", async () => {
    const t = manualTypesetter();
    mountDoc(storedBlock("math-block", { mode: "block", expression: "a" }));
    await t.settle(0, { html: "<span class=\"katex\">A</span>" });
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    const field = screen.getByPlaceholderText("\\frac{a}{b}");
    fireEvent.change(field, { target: { value: "ab" } });
    fireEvent.change(field, { target: { value: "abc" } });
    await act(async () => {});
    expect(t.calls.map((c) => c.expression)).toEqual(["a"]);
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(t.calls.map((c) => c.expression)).toEqual(["a", "abc"]));
  });

  it("writes the placement the frame chooses, and keeps its border", async () => {
    const { last } = mountDoc(storedBlock("math-block", { mode: "block", expression: "x" }));
    fireEvent.mouseEnter(document.querySelector(".block-frame") as HTMLElement);
    fireEvent.click(screen.getByText("Free"));
    await waitFor(() => expect(mathOf(last())).toEqual({ mode: "block", expression: "x", layout: "free", width: 480, freePosition: { x: 60, y: 60 }, border: null }));
    fireEvent.click(screen.getByRole("button", { name: /^Light/ }));
    await waitFor(() => expect(mathOf(last())?.border).toEqual({ width: 1, style: "solid", color: "#9CA3AF" }));
    expect(screen.queryByTitle("Bring to front")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Remove block" }));
    await waitFor(() => expect(mathOf(last())).toBeUndefined());
  });
});

describe("typesetting results", () => {
  it("keeps the previous formula in the error colour when typesetting fails, until one succeeds", async () => {
    const t = manualTypesetter();
    mountDoc(storedBlock("math-block", { mode: "block", expression: "good" }));
    await t.settle(0, { html: "<span class=\"katex\">GOOD</span>" });
    expect(formula().textContent).toBe("GOOD");

    fireEvent.doubleClick(document.querySelector(".editor-equation") as HTMLElement);
    fireEvent.change(screen.getByPlaceholderText("\\frac{a}{b}"), { target: { value: "bad" } });
    fireEvent.keyDown(screen.getByPlaceholderText("\\frac{a}{b}"), { key: "Enter" });
    await t.settle(1, { error: "KaTeX broke" });
    expect(formula().textContent).toBe("GOOD");
    expect(formula().classList.contains("editor-equation--error")).toBe(true);
    expect(formula().title).toBe("KaTeX broke");

    fireEvent.doubleClick(document.querySelector(".editor-equation") as HTMLElement);
    fireEvent.change(screen.getByPlaceholderText("\\frac{a}{b}"), { target: { value: "fixed" } });
    fireEvent.keyDown(screen.getByPlaceholderText("\\frac{a}{b}"), { key: "Enter" });
    await t.settle(2, { html: "<span class=\"katex\">FIXED</span>" });
    expect(formula().textContent).toBe("FIXED");
    expect(formula().classList.contains("editor-equation--error")).toBe(false);
  });

  it("shows the expression as plain text in the error colour when the first typesetting fails", async () => {
    const t = manualTypesetter();
    mountDoc(storedBlock("math-block", { expression: "<b>x</b>" }));
    expect(formula().textContent).toBe("<b>x</b>");
    await t.settle(0, { error: "no" });
    expect(formula().textContent).toBe("<b>x</b>");
    expect(formula().querySelector("b")).toBeNull();
    expect(formula().classList.contains("editor-equation--error")).toBe(true);
  });

  it("drops a result that arrives after a newer change", async () => {
    const t = manualTypesetter();
    mountDoc(storedBlock("math-block", { mode: "block", expression: "old" }));
    fireEvent.doubleClick(document.querySelector(".editor-equation") as HTMLElement);
    fireEvent.change(screen.getByPlaceholderText("\\frac{a}{b}"), { target: { value: "new" } });
    fireEvent.keyDown(screen.getByPlaceholderText("\\frac{a}{b}"), { key: "Enter" });
    await waitFor(() => expect(t.calls.map((c) => c.expression)).toEqual(["old", "new"]));
    await t.settle(1, { html: "<span class=\"katex\">NEW</span>" });
    await t.settle(0, { html: "<span class=\"katex\">OLD</span>" });
    expect(formula().textContent).toBe("NEW");
    // A late failure of the old one does not colour the new formula either.
    fireEvent.doubleClick(document.querySelector(".editor-equation") as HTMLElement);
    fireEvent.change(screen.getByPlaceholderText("\\frac{a}{b}"), { target: { value: "newer" } });
    fireEvent.keyDown(screen.getByPlaceholderText("\\frac{a}{b}"), { key: "Enter" });
    fireEvent.doubleClick(document.querySelector(".editor-equation") as HTMLElement);
    fireEvent.keyDown(screen.getByPlaceholderText("\\frac{a}{b}"), { key: "Escape" });
    await t.settle(2, { error: "late" });
    expect(formula().classList.contains("editor-equation--error")).toBe(false);
  });

  it("draws a LaTeX mistake with KaTeX's own error rendering", async () => {
    mountDoc(storedBlock("math-block", { mode: "block", expression: "\\frac{1}{" }));
    await waitFor(() => expect(formula().querySelector(".katex-error")).toBeTruthy(), { timeout: 10000 });
    expect(formula().classList.contains("editor-equation--error")).toBe(false);
  });

  it("refuses to typeset an expression past its length limit", async () => {
    await expect(renderMath("x".repeat(MAX_EXPRESSION_LENGTH + 1), false)).rejects.toThrow("too long");
    expect(await renderMath("x".repeat(MAX_EXPRESSION_LENGTH), false)).toContain("katex");
  });
});
