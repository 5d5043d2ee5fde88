// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import { EditorView } from "./fixtures/EditorView";

const block = (type: string, payload?: unknown) => ({ type, version: 1, ...(payload === undefined ? {} : { payload }) });
const heading = (tag: string, text: string) => ({ type: "heading", version: 1, tag, format: "", indent: 0, direction: "ltr", children: text === "" ? [] : [{ type: "text", version: 1, text, format: 0, mode: "normal", style: "", detail: 0 }] });
const docOf = (...children: unknown[]) =>
  JSON.stringify({ root: { type: "root", version: 1, format: "", indent: 0, direction: "ltr", children: [{ type: "page", version: 1, format: "", indent: 0, direction: "ltr", page: {}, children }] } });

function mount(...children: unknown[]) {
  const states: string[] = [];
  render(<EditorView initialState={docOf(...children)} onChange={(j) => states.push(j)} />);
  const last = () => JSON.parse(states[states.length - 1]).root.children[0].children as { type: string; payload?: Record<string, unknown> }[];
  return { states, last };
}

describe("simple blocks", () => {
  it("draws a dotted red divider at 1 px and opacity 0.6", () => {
    mount(block("divider", { style: "dotted", color: "#ff0000" }));
    const line = screen.getByRole("separator");
    expect(line.style.borderTop).toBe("1px dotted rgb(255, 0, 0)");
    expect(line.style.opacity).toBe("0.6");
  });

  it("draws a warning callout with its own accent; Enter ends editing and keeps the text", async () => {
    const { last } = mount(block("callout", { variant: "warning", accent: "#000000" }));
    const field = await screen.findByPlaceholderText("Write something…");
    expect(document.activeElement).toBe(field);
    expect(screen.getByText("⚠").style.color).toBe("rgb(0, 0, 0)");
    const box = field.closest(".editor-callout") as HTMLElement;
    expect(box.style.borderLeft).toBe("3px solid rgb(0, 0, 0)");
    expect(box.style.background).toBe("rgba(245, 158, 11, 0.1)");
    fireEvent.change(field, { target: { value: "Mind the gap" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(screen.getByText("Mind the gap")).toBeTruthy();
    expect(screen.queryByPlaceholderText("Write something…")).toBeNull();
    await waitFor(() => expect(last()[0].payload).toEqual({ variant: "warning", icon: null, background: null, accent: "#000000", text: "Mind the gap" }));
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["INFO", "TIP", "SUCCESS", "WARNING", "DANGER"]);
    fireEvent.click(screen.getByTitle("tip"));
    await waitFor(() => expect(last()[0].payload?.variant).toBe("tip"));
  });

  it("stores a toggle's open state each time it is toggled, and its details on leaving them", async () => {
    const { last } = mount(block("toggle", {}));
    const header = screen.getByRole("button", { name: /Click to expand/ });
    fireEvent.click(header);
    await waitFor(() => expect(last()[0].payload?.open).toBe(true));
    const details = screen.getByPlaceholderText("Details…");
    fireEvent.change(details, { target: { value: "line 1\nline 2" } });
    fireEvent.blur(details);
    await waitFor(() => expect(last()[0].payload?.details).toBe("line 1\nline 2"));
    fireEvent.click(header);
    await waitFor(() => expect(last()[0].payload?.open).toBe(false));
  });

  it("checks a todo without moving the focus, and stores its text on leaving it", async () => {
    const { last } = mount(block("todo", {}));
    const box = screen.getByRole("checkbox");
    expect(box.getAttribute("aria-checked")).toBe("false");
    fireEvent.click(box);
    await waitFor(() => expect(last()[0].payload).toEqual({ checked: true, text: "" }));
    expect(screen.getByRole("checkbox").getAttribute("aria-checked")).toBe("true");
    const text = screen.getByPlaceholderText("Task…");
    fireEvent.change(text, { target: { value: "Call back" } });
    fireEvent.blur(text);
    await waitFor(() => expect(last()[0].payload).toEqual({ checked: true, text: "Call back" }));
  });

  it("highlights python code and shows plain text escaped", async () => {
    const { last } = mount(block("code-block", { language: "python", code: "def f(): return 1 < 2" }));
    await waitFor(() => expect(document.querySelector(".editor-code__layer .hljs-keyword")?.textContent).toBe("def"), { timeout: 10000 });
    fireEvent.change(screen.getByLabelText("Language"), { target: { value: "plaintext" } });
    await waitFor(() => expect(document.querySelector(".editor-code__layer code")?.innerHTML).toBe("def f(): return 1 &lt; 2"));
    expect(last()[0].payload?.language).toBe("plaintext");
    expect(screen.getByPlaceholderText("filename.js")).toBeTruthy();
    expect(screen.getByPlaceholderText("// code")).toBeTruthy();
    expect([...screen.getByLabelText("Language").querySelectorAll("option")].map((o) => o.textContent)).toEqual([
      "Plain text", "JavaScript", "TypeScript", "Python", "Bash", "JSON", "CSS", "HTML", "Markdown",
    ]);
  });

  it("lists only non-blank h1 to h3 headings in the table of contents", () => {
    mount(heading("h1", "Intro"), heading("h2", ""), heading("h4", "Details"), block("toc"));
    const nav = screen.getByRole("navigation", { name: "Table of contents" });
    expect(nav.textContent).toBe("On this pageIntro");
  });

  it("shows the empty table of contents text without headings", () => {
    mount(block("toc"));
    expect(screen.getByText("Table of contents — add a heading to populate.")).toBeTruthy();
  });

  it("draws 4 columns for a column stored with 6", () => {
    const item = { type: "column-item", version: 1, format: "", indent: 0, direction: "ltr", children: [] };
    mount({ type: "column", version: 1, format: "", indent: 0, direction: "ltr", columns: 6, children: [item, item] });
    const grid = document.querySelector("[data-column-block]") as HTMLElement;
    expect(grid.getAttribute("data-column-block")).toBe("4");
    expect(grid.style.gridTemplateColumns).toBe("repeat(4, minmax(0, 1fr))");
  });

  it("offers a remote picture as a link and draws inline ones", async () => {
    mount(block("image-block", { src: "https://tracker.example/p.png", alt: "chart" }), block("image-block", { src: "data:image/png;base64,AAAA", alt: "dot" }));
    await act(async () => {});
    expect(document.querySelectorAll("img[src^='https:']")).toHaveLength(0);
    expect(screen.getByRole("link", { name: /Picture: chart/ }).getAttribute("href")).toBe("https://tracker.example/p.png");
    expect(screen.getByAltText("dot")).toBeTruthy();
  });

  it("draws page header text outside the editable children", () => {
    render(<EditorView initialState={JSON.stringify({ root: { type: "root", version: 1, children: [{ type: "page", version: 1, page: { headerText: "Head" }, children: [{ type: "paragraph", version: 1, children: [] }] }] } })} onChange={() => {}} />);
    const page = document.querySelector(".editor-page") as HTMLElement;
    expect(page.style.width).toBe("816px");
    expect(page.querySelector(".editor-page-header")?.textContent).toBe("Head");
    expect(page.firstElementChild?.className).toBe("editor-page-header");
    expect(page.lastElementChild?.className).toBe("editor-page-footer");
  });
});
