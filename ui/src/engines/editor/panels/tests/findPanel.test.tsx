// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import { docJson, mountTools, page, paragraph, selectText, storedPages } from "../../toolbar/tests/toolsHarness";
import { SidePanel } from "../../shell/slots";

const THREE_PAGES = docJson(page(paragraph("a fox here")), page(paragraph("no animal")), page(paragraph("fox and FOX")));

function mountFind() {
  return mountTools(THREE_PAGES, <SidePanel activePanel="find" onClose={() => {}} />);
}
const field = () => screen.getByRole("textbox", { name: "Find" }) as HTMLInputElement;
const counter = () => screen.getByRole("status").textContent;
const text = (editor: Parameters<typeof storedPages>[0]) => storedPages(editor).map((p) => p.map((c) => (c.children ?? []).map((t) => t.text).join("")).join("|"));

describe("the find bar", () => {
  it("opens ready to type; the command key with F toggles it and Escape hides it, back in the text", async () => {
    const { root } = mountFind();
    expect(document.activeElement).toBe(field());
    const toggle = screen.getByRole("button", { name: "Hide search" });
    expect(toggle.title).toMatch(/^Search and replace \((⌘F|Ctrl\+F)\)$/);
    expect(toggle.textContent).toBe("Hide search");
    const modF = new KeyboardEvent("keydown", { key: "f", ctrlKey: true, bubbles: true, cancelable: true });
    window.dispatchEvent(modF);
    expect(modF.defaultPrevented).toBe(true);
    await waitFor(() => expect(document.querySelector(".docs-find-bar")).toBeNull());
    expect(screen.getByRole("button", { name: "Search & replace" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "f", ctrlKey: true });
    await waitFor(() => expect(document.querySelector(".docs-find-bar")).not.toBeNull());
    fireEvent.keyDown(field(), { key: "Escape" });
    await waitFor(() => expect(document.querySelector(".docs-find-bar")).toBeNull());
    expect(document.activeElement).toBe(root);
  });

  it("finds across pages with a counter, replaces one and then all, and says when nothing matches", async () => {
    const { editor } = mountFind();
    selectText(editor, ["a fox here", 0]);
    // As in a browser, the window's selection leaves the text while the bar has the focus.
    act(() => window.getSelection()?.removeAllRanges());
    fireEvent.change(field(), { target: { value: "fox" } });
    fireEvent.keyDown(field(), { key: "Enter" });
    await waitFor(() => expect(counter()).toBe("1 of 3"));
    fireEvent.click(screen.getByRole("button", { name: "Find" }));
    await waitFor(() => expect(counter()).toBe("2 of 3"));
    fireEvent.change(screen.getByRole("textbox", { name: "Replace" }), { target: { value: "cat" } });
    fireEvent.click(screen.getByRole("button", { name: "Replace" }));
    // The second match became "cat"; the next one is selected, counted among the two left.
    await waitFor(() => expect(text(editor)).toEqual(["a fox here", "no animal", "cat and FOX"]));
    expect(counter()).toBe("2 of 2");
    fireEvent.click(screen.getByRole("button", { name: "All" }));
    await waitFor(() => expect(counter()).toBe("2 replaced"));
    expect(text(editor)).toEqual(["a cat here", "no animal", "cat and cat"]);
    fireEvent.keyDown(field(), { key: "Enter" });
    await waitFor(() => expect(counter()).toBe("No matches"));
  });

  it("does nothing with an empty find text", () => {
    const { editor } = mountFind();
    fireEvent.click(screen.getByRole("button", { name: "All" }));
    fireEvent.click(screen.getByRole("button", { name: "Replace" }));
    fireEvent.click(screen.getByRole("button", { name: "Find" }));
    expect(counter()).toBe("");
    expect(text(editor)).toEqual(["a fox here", "no animal", "fox and FOX"]);
  });
});
