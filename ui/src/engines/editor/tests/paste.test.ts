// @vitest-environment jsdom
import { createHeadlessEditor } from "@lexical/headless";
import { $getRoot, $insertNodes } from "lexical";
import { describe, expect, it } from "vitest";

import { insertCommand } from "../toolbar/insertCatalogue";
import { EDITOR_NODES } from "../editorNodes";
import { pastedNodes } from "../SafetyPlugin";

const clipboard = (data: Record<string, string>) => ({ getData: (type: string) => data[type] ?? "" });

describe("paste", () => {
  it("reads clipboard HTML through the importer: handlers, scripts and frames give no markup, script links no link", () => {
    const html =
      '<meta charset="utf-8"><p>Hi <img src="x" onerror="window.__pwned=1"><a href=" jav&#x09;ascript:alert(1)">there</a></p>' +
      '<script>window.__pwned=1</script><svg onload="window.__pwned=1"><text>svg text</text></svg>' +
      '<iframe srcdoc="<script>parent.__pwned=1</script>"></iframe>';
    const nodes = pastedNodes(clipboard({ "text/html": html, "text/plain": "Hi there" }));
    const text = JSON.stringify(nodes);
    expect(text).not.toMatch(/onerror|onload|srcdoc|javascript|<script/i);
    // The words stay, and so does the picture, with its address only.
    expect(text).toContain('"Hi "');
    expect(text).toContain('"there"');
    expect(text).toContain('"src":"x"');
    expect(text).not.toContain("__pwned");
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
  });

  it("passes the editor's own clipboard JSON through the address check", () => {
    const own = {
      namespace: "lumra-document",
      nodes: [
        { type: "paragraph", version: 1, children: [
          { type: "link", version: 1, url: "JAVASCRIPT:alert(1)", children: [{ type: "text", version: 1, text: "bad" }] },
          { type: "link", version: 1, url: "https://ok.example", children: [{ type: "text", version: 1, text: "good" }] },
        ] },
        { type: "image-block", version: 1, payload: { src: "javascript:alert(1)" } },
      ],
    };
    const nodes = pastedNodes(clipboard({ "application/x-lexical-editor": JSON.stringify(own), "text/html": "<p>ignored</p>" })) as {
      children?: { type: string; url?: string }[];
      payload?: { src: string };
    }[];
    expect(nodes[0].children?.map((c) => c.type)).toEqual(["text", "link"]);
    expect(nodes[0].children?.[1].url).toBe("https://ok.example");
    expect(nodes[1].payload?.src).toBe("");
  });

  it("leaves a plain-text paste to the editor", () => {
    expect(pastedNodes(clipboard({ "text/plain": "just text" }))).toBeNull();
  });
});

describe("block menu node lists", () => {
  // The menu's entries for these blocks, by the names the cases use.
  const MENU_KEYS = { divider: "divider", callout: "callout", toggle: "toggle", code: "code", "columns-2": "columns2", "columns-3": "columns3", toc: "toc", todo: "todos" } as const;
  type SimpleBlock = keyof typeof MENU_KEYS;
  const $simpleBlockNodes = (kind: SimpleBlock) => insertCommand(MENU_KEYS[kind]).build!().nodes;
  const inserted = (kind: SimpleBlock) => {
    const editor = createHeadlessEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
    editor.update(() => { $getRoot().append(...$simpleBlockNodes(kind)); }, { discrete: true });
    return editor.getEditorState().toJSON().root.children as unknown as { type: string; payload?: unknown; columns?: number; children?: { children: { type: string }[] }[] }[];
  };

  it.each([
    ["divider", ["paragraph", "divider", "paragraph"]],
    ["callout", ["paragraph", "callout", "paragraph"]],
    ["toggle", ["paragraph", "toggle", "paragraph"]],
    ["code", ["paragraph", "code-block", "paragraph"]],
    ["columns-3", ["paragraph", "column", "paragraph"]],
    ["toc", ["paragraph", "toc", "paragraph"]],
    ["todo", ["paragraph", "todo", "todo", "todo", "paragraph"]],
  ] as const)("%s inserts %j", (kind, types) => {
    expect(inserted(kind).map((n) => n.type)).toEqual(types);
  });

  it("fills the code block and the column items", () => {
    expect(inserted("code")[1].payload).toEqual({ language: "javascript", code: "// Type some code…", caption: "" });
    const column = inserted("columns-2")[1];
    expect(column.columns).toBe(2);
    expect(column.children?.map((item) => item.children.map((c) => c.type))).toEqual([["paragraph"], ["paragraph"]]);
  });

  it("keeps a block inserted at the caret inside the caret's paragraph", () => {
    const editor = createHeadlessEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
    editor.update(() => {
      $getRoot().clear();
      const [, divider] = $simpleBlockNodes("divider");
      const p = $simpleBlockNodes("divider")[0];
      $getRoot().append(p);
      p.selectEnd();
      $insertNodes([divider]);
    }, { discrete: true });
    const root = editor.getEditorState().toJSON().root.children as unknown as { type: string }[];
    expect(root.some((n) => n.type === "divider")).toBe(true);
  });
});

describe("link check", () => {
  it("undoes a link given an unsafe address by any command, keeping its text", async () => {
    const { $createLinkNode, $toggleLink } = await import("@lexical/link");
    const { $createParagraphNode, $createTextNode } = await import("lexical");
    const { registerLinkCheck } = await import("../SafetyPlugin");
    const editor = createHeadlessEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
    registerLinkCheck(editor);
    editor.update(() => {
      const p = $createParagraphNode();
      p.append($createLinkNode(" javascript:void(0)").append($createTextNode("made")), $createLinkNode("https://ok.example").append($createTextNode("fine")));
      $getRoot().append(p);
    }, { discrete: true });
    editor.update(() => {
      const p = $getRoot().getFirstChildOrThrow() as import("lexical").ElementNode;
      const ok = p.getLastChildOrThrow() as import("lexical").ElementNode;
      (ok.getFirstChildOrThrow() as import("lexical").TextNode).select(0, 4);
      $toggleLink("data:text/html,x");
    }, { discrete: true });
    const p = editor.getEditorState().toJSON().root.children[0] as unknown as { children: { type: string; url?: string; text?: string }[] };
    expect(JSON.stringify(p)).not.toMatch(/javascript|data:/);
    expect(p.children.map((c) => c.text ?? c.type).join(" ")).toContain("made");
  });
});
