// To-do items: a checkbox and a line of text; the menu inserts three.
import { escapeHtml } from "../../format/escape";
import { textOr, type JsonObject } from "../../format/json";
import { plainText } from "../../exportModel/readRuns";
import { defineBlockNode } from "../../nodes/BlockNode";
import { between, blockKind, payloadOf } from "../kind";

export const TodoNode = defineBlockNode({
  type: "todo",
  nodeName: "TodoNode",
  defaults: () => ({ checked: false, text: "" }),
  read: "merged",
});

const TODO_MARKS = new Set(["☐", "☑", "✓", "✔"]);

function todoHtml(node: JsonObject): string {
  const p = payloadOf(node);
  return `<p style="margin:4px 0"><span aria-hidden>${p.checked === true ? "☑" : "☐"}</span> ${escapeHtml(textOr(p.text, ""))}</p>`;
}

// A paragraph whose hidden mark is a checkbox is a to-do item.
function readTodo(el: Element) {
  const mark = Array.from(el.querySelectorAll("span[aria-hidden]")).find(
    (s) => s.getAttribute("aria-hidden") !== "false" && TODO_MARKS.has(plainText(s).trim()),
  );
  if (!mark) return null;
  const markText = plainText(mark);
  const whole = plainText(el);
  const at = whole.indexOf(markText);
  const text = (at < 0 ? whole : whole.slice(0, at) + whole.slice(at + markText.length)).trim();
  return { type: "todo" as const, checked: markText.trim() !== "☐", runs: [{ text }] };
}

const item = () => new TodoNode(TodoNode.spec.defaults());

export const todoKind = blockKind({
  node: TodoNode,
  label: "To-do",
  toHtml: todoHtml,
  exportForms: [{ stage: "paragraph", read: readTodo }],
  insert: [
    {
      key: "todos", title: "Todo list", hint: "Checkboxes", icon: "☐", keywords: "todo checkbox task", category: "content", order: 80,
      build: between(item, item, item),
      // In the panel it ends the content blocks.
      tile: { order: 300 },
    },
  ],
});
