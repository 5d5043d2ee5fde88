// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { $createTextNode, $getRoot, $isElementNode, type LexicalEditor, type LexicalNode } from "lexical";
import { MemoryRouter, Route, Routes, useLocation, useNavigate } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ChatProvider } from "../../services/chat/ChatProvider";
import { ToastArea, ToastProvider } from "../../components/toast";
import { runFlushHandlers } from "../../services/flush";
import { ShellChatProvider } from "../../services/shellChat";
import { testBridge, type FakeBridge } from "../../test/fakeBridge";
import { SnapshotStore } from "../../engines/editor/assist";
import EditorPage from "../EditorPage";

const text = (t: string) => ({ type: "text", version: 1, text: t, format: 0, mode: "normal", style: "", detail: 0 });
const para = (t: string) => ({ type: "paragraph", version: 1, format: "", indent: 0, direction: "ltr", textFormat: 0, textStyle: "", children: [text(t)] });
const pageDoc = (t: string, page: Record<string, unknown> = {}) =>
  JSON.stringify({ root: { type: "root", version: 1, format: "", indent: 0, direction: "ltr", children: [{ type: "page", version: 1, format: "", indent: 0, direction: "ltr", page, children: [para(t)] }] } });
const CONFLICT = "Changed elsewhere: the stored document is newer than the copy being saved.";

// Ids are unique per test: the document writer lives at module level, as in the application.
let n = 0;
const freshId = () => `doc-${++n}-${Math.random().toString(36).slice(2, 8)}`;

interface Stored {
  id: string;
  title: string;
  content: string;
  updated_at: string;
}

function backend(docs: Stored[]): { bridge: FakeBridge; store: Map<string, Stored> } {
  const bridge = testBridge();
  const store = new Map(docs.map((d) => [d.id, { ...d }]));
  let clock = 0;
  bridge.on("get_document", (a) => {
    const d = store.get(a.id as string);
    return d ? { ...d } : null;
  });
  bridge.on("update_document", (a) => {
    const d = store.get(a.id as string);
    if (!d) throw `document '${a.id}' does not exist`;
    if (a.expectedUpdatedAt !== undefined && a.expectedUpdatedAt !== d.updated_at) throw CONFLICT;
    if (typeof a.content === "string") d.content = a.content;
    if (typeof a.title === "string") d.title = a.title;
    d.updated_at = `2025-01-01T00:00:${String(++clock).padStart(2, "0")}Z`;
    return { ...d };
  });
  bridge.on("chat_send", () => null);
  return { bridge, store };
}

let where = "";
let go: (to: string) => void = () => {};
function Probe() {
  where = useLocation().pathname;
  go = useNavigate();
  return null;
}

function open(path: string) {
  render(
    <ToastProvider>
      <ChatProvider>
        <ShellChatProvider>
          <MemoryRouter initialEntries={[path]}>
            <Probe />
            <Routes>
              <Route path="/editor/:docId" element={<EditorPage />} />
              <Route path="/editor" element={<EditorPage />} />
              <Route path="/documents" element={<p>Documents list</p>} />
            </Routes>
          </MemoryRouter>
        </ShellChatProvider>
      </ChatProvider>
      <ToastArea />
    </ToastProvider>,
  );
}

const editorOf = () => (document.querySelector(".lumrae-editor-content") as unknown as { __lexicalEditor: LexicalEditor }).__lexicalEditor;

function lastText(editor: LexicalEditor): LexicalNode {
  let node: LexicalNode = $getRoot();
  while ($isElementNode(node) && node.getChildrenSize() > 0) node = node.getLastChild()!;
  return node;
}

// Typing as the editor sees it: the text grows at the end of the document.
function type(more: string) {
  const editor = editorOf();
  act(() => {
    editor.update(
      () => {
        const last = lastText(editor);
        last.insertAfter($createTextNode(more));
      },
      { discrete: true },
    );
  });
}

function openMenu(name: string) {
  const trigger = screen.getByRole("button", { name });
  trigger.focus();
  fireEvent.keyDown(trigger, { key: "Enter" });
}

const status = () => document.querySelector(".lumrae-save-status")?.textContent ?? "";
const writesOf = (bridge: FakeBridge, id: string) => bridge.callsOf("update_document").filter((a) => a.id === id && a.content !== undefined);

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe("the Editor page", () => {
  it("converts an HTML document, writes it back once with the original kept, and shows Saved only after the write", async () => {
    const id = freshId();
    const { bridge } = backend([{ id, title: "Plan", content: "<h1>Plan</h1><p>Street<br>City</p>", updated_at: "t0" }]);
    let finish: () => void = () => {};
    const update = bridge.callsOf.bind(bridge);
    bridge.on("update_document", () => new Promise((resolve) => (finish = () => resolve({ id, updated_at: "t1" }))));
    open(`/editor/${id}`);
    await screen.findByText("Street");
    await waitFor(() => expect(update("update_document")).toHaveLength(1));
    const written = update("update_document")[0];
    expect(written).toMatchObject({ id, expectedUpdatedAt: "t0" });
    expect(JSON.parse(written.content as string).root.children[0].type).toBe("page");
    expect(SnapshotStore.list(id).map((s) => [s.label, s.json])).toEqual([["Before conversion", "<h1>Plan</h1><p>Street<br>City</p>"]]);
    expect(status()).toBe("Saving…");
    finish();
    await waitFor(() => expect(status()).toBe("Saved"));
  });

  it("writes nothing for a document already in the editor's form until something changes, then the newest text with its time", async () => {
    const id = freshId();
    const { bridge, store } = backend([{ id, title: "K", content: pageDoc("Kept"), updated_at: "t0" }]);
    open(`/editor/${id}`);
    await screen.findByText("Kept");
    act(() => editorOf().update(() => $getRoot().selectEnd(), { discrete: true }));
    await act(() => new Promise((r) => setTimeout(r, 1300)));
    expect(writesOf(bridge, id)).toHaveLength(0);
    type(" and more");
    await waitFor(() => expect(store.get(id)!.content).toContain("and more"));
    expect(writesOf(bridge, id)).toHaveLength(1);
    expect(writesOf(bridge, id)[0].expectedUpdatedAt).toBe("t0");
    await waitFor(() => expect(status()).toBe("Saved"));
    const answered = store.get(id)!.updated_at;
    type(" again");
    await waitFor(() => expect(writesOf(bridge, id)).toHaveLength(2));
    // The next write names the time the previous one answered with.
    expect(writesOf(bridge, id)[1].expectedUpdatedAt).toBe(answered);
  });

  it("shows a failed write as not saved, with its error, and writes the text again at the next change", async () => {
    const id = freshId();
    const { bridge, store } = backend([{ id, title: "F", content: pageDoc("x"), updated_at: "t0" }]);
    let fail = true;
    bridge.on("update_document", (a) => {
      if (fail) throw "disk full";
      store.get(id)!.content = a.content as string;
      return { id, updated_at: "t1" };
    });
    open(`/editor/${id}`);
    await screen.findByText("x");
    type("y");
    await waitFor(() => expect(status()).toBe("Not saved"));
    expect(document.querySelector(".lumrae-save-error")?.textContent).toBe("disk full");
    expect(document.querySelector(".lumrae-save-status")?.getAttribute("title")).toBe("disk full");
    fail = false;
    type("z");
    await waitFor(() => expect(status()).toBe("Saved"));
    expect(store.get(id)!.content).toContain('"text":"xyz"');
  });

  it("on a refused write shows Changed elsewhere and keeps the text; Keep my version writes it over explicitly", async () => {
    const id = freshId();
    const { bridge, store } = backend([{ id, title: "C", content: pageDoc("base"), updated_at: "t0" }]);
    open(`/editor/${id}`);
    await screen.findByText("base");
    store.get(id)!.updated_at = "someone else";
    store.get(id)!.content = pageDoc("theirs");
    type(" mine");
    await screen.findByRole("alert");
    expect(status()).toBe("Changed elsewhere");
    expect(store.get(id)!.content).toBe(pageDoc("theirs"));
    type(" more");
    await act(() => new Promise((r) => setTimeout(r, 1200)));
    expect(writesOf(bridge, id)).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Keep my version" }));
    await waitFor(() => expect(store.get(id)!.content).toContain("more"));
    expect(store.get(id)!.content).toContain("base");
    await waitFor(() => expect(status()).toBe("Saved"));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("Reload stored version opens the stored text and offers the user's in the restore list", async () => {
    const id = freshId();
    const { store } = backend([{ id, title: "C", content: pageDoc("base"), updated_at: "t0" }]);
    open(`/editor/${id}`);
    await screen.findByText("base");
    store.get(id)!.updated_at = "someone else";
    store.get(id)!.content = pageDoc("theirs");
    type(" mine");
    fireEvent.click(await screen.findByRole("button", { name: "Reload stored version" }));
    await screen.findByText("theirs");
    expect(SnapshotStore.list(id).map((s) => s.label)).toEqual(["Your unsaved version"]);
    expect(SnapshotStore.list(id)[0].json).toContain("mine");
  });

  it("on doc-updated for the open document keeps a snapshot, reloads and does not write the unsaved edit; another id is ignored", async () => {
    const id = freshId();
    const { bridge, store } = backend([{ id, title: "A", content: pageDoc("before"), updated_at: "t0" }]);
    open(`/editor/${id}`);
    await screen.findByText("before");
    await waitFor(() => expect(bridge.listenerCount("doc-updated")).toBe(1));
    act(() => bridge.emit("doc-updated", { doc_id: "another" }));
    type(" typed");
    store.get(id)!.content = "<p>The agent's text</p>";
    store.get(id)!.updated_at = "agent";
    act(() => bridge.emit("doc-updated", { doc_id: id }));
    await screen.findByText("The agent's text");
    await act(() => new Promise((r) => setTimeout(r, 1300)));
    expect(writesOf(bridge, id)).toHaveLength(0);
    expect(store.get(id)!.content).toBe("<p>The agent's text</p>");
    const kept = SnapshotStore.list(id);
    expect(kept.map((s) => s.label)).toEqual(["Before LUMRA's edit"]);
    expect(kept[0].json).toContain("typed");
  });

  it("restores a version from the more menu: written, reloaded, no snapshot taken", async () => {
    const id = freshId();
    const { store } = backend([{ id, title: "R", content: pageDoc("current"), updated_at: "t0" }]);
    SnapshotStore.add(id, pageDoc("older version"), "Before LUMRA's edit");
    open(`/editor/${id}`);
    await screen.findByText("current");
    openMenu("More options");
    fireEvent.click(await screen.findByRole("menuitem", { name: /Before LUMRA's edit/ }));
    await screen.findByText("older version");
    expect(store.get(id)!.content).toBe(pageDoc("older version"));
    expect(SnapshotStore.list(id)).toHaveLength(1);
  });

  it("Back with unsaved changes writes them first, and leaves even when the write fails", async () => {
    const id = freshId();
    const { bridge } = backend([{ id, title: "B", content: pageDoc("b"), updated_at: "t0" }]);
    const seenFrom: string[] = [];
    bridge.on("update_document", () => {
      seenFrom.push(where);
      throw "offline";
    });
    open(`/editor/${id}`);
    await screen.findByText("b");
    type(" unsaved");
    fireEvent.click(screen.getByRole("button", { name: "Back to documents" }));
    await screen.findByText("Documents list");
    expect(seenFrom[0]).toBe(`/editor/${id}`);
    expect(writesOf(bridge, id)[0].content).toContain("unsaved");
  });

  it("the leave flush writes the newest text at once, the title too", async () => {
    const id = freshId();
    const { store } = backend([{ id, title: "Old", content: pageDoc("c"), updated_at: "t0" }]);
    open(`/editor/${id}`);
    await screen.findByText("c");
    fireEvent.change(screen.getByRole("textbox", { name: "Title" }), { target: { value: "New title" } });
    type(" just typed");
    runFlushHandlers();
    await waitFor(() => expect(store.get(id)!.content).toContain("just typed"));
    await waitFor(() => expect(store.get(id)!.title).toBe("New title"));
  });

  it("moving from one document to another writes the first one's text to it, never to the second", async () => {
    const a = freshId();
    const b = freshId();
    const { bridge, store } = backend([
      { id: a, title: "A", content: pageDoc("alpha"), updated_at: "t0" },
      { id: b, title: "B", content: pageDoc("beta"), updated_at: "t0" },
    ]);
    open(`/editor/${a}`);
    await screen.findByText("alpha");
    type(" for A");
    act(() => go(`/editor/${b}`));
    await screen.findByText("beta");
    await waitFor(() => expect(store.get(a)!.content).toContain("for A"));
    await act(() => new Promise((r) => setTimeout(r, 1200)));
    expect(store.get(b)!.content).toBe(pageDoc("beta"));
    expect(writesOf(bridge, b)).toHaveLength(0);
    expect(where).toBe(`/editor/${b}`);
  });

  // A leave (the window hidden, the page closed) can come in the very moment
  // the stored document is first drawn: the stored title stays as it is.
  it.each([
    ["a document that opens in the editor", pageDoc("alpha"), "alpha"],
    ["content shown read-only", '{"cells":{}}', "This document holds content this editor cannot open."],
  ])("a leave right as %s is drawn writes no title over the stored one", async (_, content, shown) => {
    const id = freshId();
    const { bridge, store } = backend([{ id, title: "Kept title", content, updated_at: "t0" }]);
    // Run the leave's flush in the first moment the text is on screen, before any effect of that render.
    const left = new Promise<void>((resolve) => {
      const seen = new MutationObserver(() => {
        if (!document.body.textContent?.includes(shown)) return;
        seen.disconnect();
        runFlushHandlers();
        resolve();
      });
      seen.observe(document.body, { childList: true, subtree: true, characterData: true });
    });
    open(`/editor/${id}`);
    await left;
    await act(() => new Promise((r) => setTimeout(r, 300)));
    expect(bridge.callsOf("update_document").filter((a) => a.title !== undefined)).toEqual([]);
    expect(store.get(id)!.title).toBe("Kept title");
    expect((screen.queryByRole("textbox", { name: "Title" }) as HTMLInputElement | null)?.value ?? "Kept title").toBe("Kept title");
  });

  it("shows content it cannot read read-only with the stored text as text, and never writes it", async () => {
    const id = freshId();
    const content = '{"cells":{"A1":"<img src=x onerror=alert(1)>"}}';
    const { bridge } = backend([{ id, title: "Data", content, updated_at: "t0" }]);
    open(`/editor/${id}`);
    await screen.findByText("This document holds content this editor cannot open.");
    expect(screen.getByText("It holds data of another kind, not a document.")).toBeTruthy();
    expect(screen.getByLabelText("Stored content, read-only").textContent).toBe(content);
    expect(document.querySelector("img")).toBeNull();
    runFlushHandlers();
    await act(() => new Promise((r) => setTimeout(r, 300)));
    expect(bridge.callsOf("update_document")).toHaveLength(0);
  });

  it.each([
    ["no id", "/editor", "No document id."],
    ["a failed load", "/editor/missing", "Could not load document."],
  ])("shows %s with the way back", async (_name, path, message) => {
    backend([]);
    open(path);
    await screen.findByText(message);
    expect(screen.getByRole("link", { name: "Back to documents" })).toBeTruthy();
  });

  it("offers Slides only for a landscape document", async () => {
    const portrait = freshId();
    const landscape = freshId();
    backend([
      { id: portrait, title: "P", content: pageDoc("p"), updated_at: "t0" },
      { id: landscape, title: "L", content: pageDoc("l", { orientation: "landscape" }), updated_at: "t0" },
    ]);
    const items = async () => {
      openMenu("Export document");
      const names = (await screen.findAllByRole("menuitem")).map((m) => m.textContent);
      fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
      return names;
    };
    open(`/editor/${portrait}`);
    await screen.findByText("p");
    expect(await items()).toEqual(["PDFPrint-ready document", "DocumentEditable .docx", "MarkdownPlain .md text"]);
    act(() => go(`/editor/${landscape}`));
    await screen.findByText("l");
    expect(await items()).toEqual(["PDFPrint-ready document", "DocumentEditable .docx", "SlidesEditable .pptx", "MarkdownPlain .md text"]);
  });
});
