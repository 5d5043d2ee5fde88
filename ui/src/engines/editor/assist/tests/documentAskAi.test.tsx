// @vitest-environment jsdom
import { act, render, waitFor } from "@testing-library/react";
import { $getNodeByKey, $getSelection, $isTextNode, type LexicalEditor } from "lexical";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ChatProvider } from "../../../../services/chat/ChatProvider";
import { ShellChatProvider, useShellChat, type ShellChatValue } from "../../../../services/shellChat";
import { testBridge } from "../../../../test/fakeBridge";
import { $readSavedSelection, type SavedSelection } from "../selectionText";
import { applyTextActionTo } from "../textAction";
import { DocumentAskAi } from "../useDocumentAskAi";
import { clearSelection, editorOf, paragraphTexts, select, storedDoc, storedPage, storedParagraph as para, textNodeKey } from "./editorFixture";

let shell: ShellChatValue;
function Probe() {
  shell = useShellChat();
  return <input aria-label="Message" />;
}

function tree(editor: LexicalEditor, documentId: string, title: string, shown: boolean) {
  return (
    <ChatProvider>
      <ShellChatProvider>
        {shown && <DocumentAskAi editor={editor} documentId={documentId} title={title} />}
        <Probe />
      </ShellChatProvider>
    </ChatProvider>
  );
}

function mount(editor: LexicalEditor, documentId = "doc-7", title = "Field notes") {
  const view = render(tree(editor, documentId, title, true));
  return { rerenderWith: (id: string, t: string, shown = true) => view.rerender(tree(editor, id, t, shown)) };
}

const reply = (content: string) => ({ id: "m1", role: "assistant", content, timestamp: "", conversation_id: "c1" });
const chatInput = () => document.querySelector<HTMLInputElement>('input[aria-label="Message"]')!;
const context = () => shell.config!.getContext!();
const label = () => shell.config!.getContextLabel!();
const docOf = (...texts: string[]) => storedDoc(storedPage(...texts.map((t) => para(t))));

let errors: { mock: { calls: unknown[][] } };
beforeEach(() => {
  // jsdom has no layout; the editor asks where the caret is when it holds the focus.
  if (!Range.prototype.getBoundingClientRect) Range.prototype.getBoundingClientRect = () => new DOMRect();
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = "";
});

describe("the side-chat configuration", () => {
  it("registers the document's texts, scoped to the document id", () => {
    mount(editorOf(docOf("Alpha")));
    expect(shell.config).toMatchObject({
      title: "Ask AI \u2014 Documents",
      scopeId: "doc-7",
      emptyDescription: "Ask questions about this document",
      emptyExample: 'e.g. "Summarize the key points" or "Suggest improvements"',
      placeholder: "Ask about this document...",
    });
  });

  it("is unregistered when the editor goes away", () => {
    const editor = editorOf(docOf("Alpha"), true);
    const view = mount(editor);
    act(() => select(editor, ["Alpha", 0], ["Alpha", 5]));
    expect(shell.hasSelection).toBe(true);
    view.rerenderWith("doc-7", "Field notes", false);
    expect(shell.config).toBeNull();
    expect(shell.hasSelection).toBe(false);
  });

  it("follows a new title and document id", () => {
    const view = mount(editorOf(docOf("Alpha")));
    view.rerenderWith("doc-9", "Renamed");
    expect(shell.config?.scopeId).toBe("doc-9");
    expect(label()).toBe("Document: Renamed");
    expect(context()).toContain('You are editing document "Renamed". Document id: doc-9. ');
  });
});

describe("the context sent with a question", () => {
  it.each<[string, string, string, string[], string, string]>([
    [
      "a titled document",
      "doc-7",
      "Field notes",
      ["Alpha", "Beta"],
      '[Context: You are editing document "Field notes". Document id: doc-7. The user is editing this document. Content preview:\nAlpha\n\nBeta]\n\n',
      "Document: Field notes",
    ],
    [
      "an empty title reads Untitled",
      "doc-7",
      "  ",
      ["Alpha"],
      '[Context: You are editing document "Untitled". Document id: doc-7. The user is editing this document. Content preview:\nAlpha]\n\n',
      "Document: Untitled",
    ],
    [
      "no document id gives no document sentence",
      "",
      "Draft",
      ["Alpha"],
      "[Context: The user is editing this document. Content preview:\nAlpha]\n\n",
      "Document: Draft",
    ],
  ])("%s", (_case, id, title, texts, expected, expectedLabel) => {
    mount(editorOf(docOf(...texts)), id, title);
    expect(context()).toBe(expected);
    expect(label()).toBe(expectedLabel);
  });

  it("previews only the first 1,200 characters of the document", () => {
    mount(editorOf(docOf("a".repeat(1199) + "bc")));
    expect(context()).toContain(`preview:\n${"a".repeat(1199)}b]\n\n`);
  });

  it("with a selection, carries the selected text and labels it", () => {
    const editor = editorOf(docOf("Hello brave new world"), true);
    mount(editor);
    act(() => select(editor, ["Hello brave new world", 6], ["Hello brave new world", 15]));
    expect(context()).toBe(
      '[Context: You are editing document "Field notes". Document id: doc-7. The user selected this section of the document:\nbrave new]\n\n',
    );
    expect(label()).toBe("Selected: \u201cbrave new\u201d");
    expect(shell.hasSelection).toBe(true);
  });

  it.each([
    ["48 characters are shown whole", "x".repeat(48), `Selected: \u201c${"x".repeat(48)}\u201d`],
    ["a longer selection shows 48 and an ellipsis", "y".repeat(49), `Selected: \u201c${"y".repeat(48)}\u2026\u201d`],
  ])("label: %s", (_case, text, expected) => {
    const editor = editorOf(docOf(text), true);
    mount(editor);
    act(() => select(editor, [text, 0], [text, text.length]));
    expect(label()).toBe(expected);
  });

  it("a selection across blocks reads one line per block, trailing blanks gone", () => {
    const editor = editorOf(docOf("first line  \t", "second line", "third"), true);
    mount(editor);
    act(() => select(editor, ["first line  \t", 6], ["third", 3]));
    expect(context()).toContain("section of the document:\nline\nsecond line\nthi]");
  });
});

describe("the saved selection", () => {
  it("survives the focus moving to the side chat and is cleared by a click into the editor", () => {
    const editor = editorOf(docOf("Hello brave new world"), true);
    mount(editor);
    act(() => select(editor, ["Hello brave new world", 6], ["Hello brave new world", 11]));
    act(() => {
      chatInput().focus();
      clearSelection(editor); // the editor loses its selection when focus leaves
    });
    expect(label().startsWith("Selected: \u201c")).toBe(true);
    expect(shell.hasSelection).toBe(true);

    act(() => {
      editor.getRootElement()!.focus();
      select(editor, ["Hello brave new world", 3]); // a caret, nothing selected
    });
    expect(label()).toBe("Document: Field notes");
    expect(shell.hasSelection).toBe(false);
  });

  it("a blank selection does not replace the saved one while the focus is away", () => {
    const editor = editorOf(docOf("word", "   "), true);
    mount(editor);
    act(() => select(editor, ["word", 0], ["word", 4]));
    act(() => {
      chatInput().focus();
      select(editor, ["   ", 0], ["   ", 3]);
    });
    expect(label()).toBe("Selected: \u201cword\u201d");
  });
});

// The saved selection as the tracker would record it.
function savedOf(editor: LexicalEditor, anchor: [string, number], focus: [string, number]): SavedSelection {
  select(editor, anchor, focus);
  const saved = editor.getEditorState().read(() => $readSavedSelection($getSelection()));
  clearSelection(editor);
  return saved!;
}

describe("text actions", () => {
  it("through the side chat, a selection of 2,000 characters is sent whole and replaced", async () => {
    const long = "z".repeat(2000);
    const editor = editorOf(docOf(`Intro ${long} end`), true);
    testBridge().on("chat_send", () => reply("SHORT"));
    mount(editor);
    act(() => select(editor, [`Intro ${long} end`, 6], [`Intro ${long} end`, 2006]));
    expect(context()).toContain(`document:\n${"z".repeat(1600)}]`);
    act(() => chatInput().focus());
    act(() => shell.config!.applyTextAction!("shorten"));
    await waitFor(() => expect(paragraphTexts(editor)).toEqual(["Intro SHORT end"]));
    const [sent] = testBridge().callsOf("chat_send");
    expect(sent.message).toBe(`Make the following text more concise while keeping the meaning:\n\n${long}`);
    expect(sent).not.toHaveProperty("scopeContext");
  });

  it.each<[string, string[], [string, number], [string, number], string, string[]]>([
    ["within one text node", ["Hello brave new world"], ["Hello brave new world", 6], ["Hello brave new world", 15], "bold", ["Hello bold world"]],
    ["selected backwards", ["Hello brave new world"], ["Hello brave new world", 15], ["Hello brave new world", 6], "bold", ["Hello bold world"]],
    ["across two blocks, which join", ["first para", "second para"], ["first para", 6], ["second para", 6], "X", ["first X para"]],
    ["markup in the answer stays text", ["keep this"], ["keep this", 5], ["keep this", 9], "<b>that</b>", ["keep <b>that</b>"]],
  ])("replaces exactly the saved range: %s", async (_case, texts, anchor, focus, answer, expected) => {
    const editor = editorOf(docOf(...texts));
    testBridge().on("chat_send", () => reply(answer));
    const saved = savedOf(editor, anchor, focus);
    await expect(applyTextActionTo(editor, () => saved, "rewrite")).resolves.toBe(true);
    expect(paragraphTexts(editor)).toEqual(expected);
  });

  it("an answer with line breaks keeps them as line breaks, and control characters are dropped", async () => {
    const editor = editorOf(docOf("one two"));
    testBridge().on("chat_send", () => reply("A\r\nB\u0007"));
    const saved = savedOf(editor, ["one two", 0], ["one two", 3]);
    await applyTextActionTo(editor, () => saved, "fix");
    const children = editor.getEditorState().toJSON().root.children[0] as unknown as { children: { children: { type: string; text?: string }[] }[] };
    expect(children.children[0].children.map((c) => c.text ?? c.type)).toEqual(["A", "linebreak", "B two"]);
  });

  it.each<[string, () => unknown, boolean]>([
    ["an answer equal to the text", () => reply("brave"), false],
    ["an empty answer", () => reply(""), true],
    ["a failing model call", () => Promise.reject("Inference stream error"), true],
  ])("%s leaves the document unchanged", async (_case, answer, logged) => {
    const editor = editorOf(docOf("Hello brave world"));
    testBridge().on("chat_send", answer);
    const saved = savedOf(editor, ["Hello brave world", 6], ["Hello brave world", 11]);
    const before = JSON.stringify(editor.getEditorState().toJSON());
    await expect(applyTextActionTo(editor, () => saved, "rewrite")).resolves.toBe(false);
    expect(JSON.stringify(editor.getEditorState().toJSON())).toBe(before);
    expect(errors.mock.calls.some((c: unknown[]) => c[0] === "AI action failed:")).toBe(logged);
  });

  it.each<[string, (editor: LexicalEditor, key: string) => void, string[]]>([
    [
      "the selected text node was removed meanwhile",
      (editor, key) => editor.update(() => $getNodeByKey(key)?.getParentOrThrow().remove(), { discrete: true }),
      [],
    ],
    [
      "the user typed inside the range meanwhile",
      (editor, key) => editor.update(() => { const node = $getNodeByKey(key); if ($isTextNode(node)) node.setTextContent("Hello bravo world"); }, { discrete: true }),
      ["Hello bravo world"],
    ],
  ])("%s: nothing is replaced, the failure is logged", async (_case, change, expected) => {
    const editor = editorOf(docOf("Hello brave world"));
    let release: (v: unknown) => void = () => {};
    testBridge().on("chat_send", () => new Promise((r) => (release = r)));
    const saved = savedOf(editor, ["Hello brave world", 6], ["Hello brave world", 11]);
    const pending = applyTextActionTo(editor, () => saved, "rewrite");
    await waitFor(() => expect(testBridge().callsOf("chat_send")).toHaveLength(1));
    change(editor, saved.anchorKey);
    release(reply("gallant"));
    await expect(pending).resolves.toBe(false);
    expect(paragraphTexts(editor)).toEqual(expected);
    expect(errors).toHaveBeenCalledWith("AI action failed:", expect.any(Error));
  });

  it("without any selection nothing is sent", async () => {
    const editor = editorOf(docOf("Hello"));
    await expect(applyTextActionTo(editor, () => null, "fix")).resolves.toBe(false);
    expect(testBridge().callsOf("chat_send")).toEqual([]);
  });
});
