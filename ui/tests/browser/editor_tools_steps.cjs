// What the editor tool journeys share: the stored tree read back, the caret
// put at the end of a line of text, a word selected, the command and redo keys, and a
// block's drawing found on the page.
"use strict";
const { value, until } = require("./harness.cjs");

const WAIT = { timeout: 20000 };
// The journeys run where the command key is Ctrl (the application reads ⌘ on macOS).
const MOD = process.platform === "darwin" ? "Meta" : "Control";
// The keys that redo: the command key with Shift+Z, and Ctrl+Y where the command key is Ctrl.
const REDO_KEYS = MOD === "Control" ? ["Control+Shift+z", "Control+y"] : ["Meta+Shift+z"];

const text = (t, format = 0, style = "") => ({ type: "text", version: 1, text: t, format, mode: "normal", style, detail: 0 });
const element = (type, children, extra = {}) => ({ type, version: 1, format: "", indent: 0, direction: "ltr", ...extra, children });
const para = (...runs) => element("paragraph", runs.map((r) => (typeof r === "string" ? text(r) : r)), { textFormat: 0, textStyle: "" });
const heading = (tag, t) => element("heading", [text(t)], { tag });
const page = (...children) => element("page", children, { page: {} });
const doc = (...pages) => JSON.stringify({ root: element("root", pages) });

// Every stored node in reading order, depth first.
async function storedNodes(pg, id) {
  const stored = JSON.parse((await value(pg, "get_document", { id })).content);
  const out = [];
  const walk = (n) => {
    out.push(n);
    for (const c of n.children ?? []) walk(c);
  };
  walk(stored.root);
  return out;
}

/** The stored nodes once `test` holds for them (a save lands 250 ms + 800 ms after the change). */
function storedWhen(pg, id, what, test, ms = 20000) {
  return until(what, async () => {
    const nodes = await storedNodes(pg, id);
    return test(nodes) ? nodes : null;
  }, ms);
}

const runsOf = (nodes) => nodes.filter((n) => n.type === "text");
const typesOf = (nodes) => nodes.map((n) => (n.type === "heading" ? n.tag : n.type === "list" ? `list-${n.listType}` : n.type));

// Puts the caret at the end of the editor's line of text that starts with
// `start`, through the window's selection: a press could land on a block
// placed freely over the text.
async function caretAtEnd(pg, start) {
  const found = await pg.evaluate((start) => {
    const root = document.querySelector(".lumrae-editor-content");
    const line = [...root.querySelectorAll("p, h1, h2, h3, li")].find((el) => !el.closest("[contenteditable=false]") && el.textContent.startsWith(start));
    if (!line) return false;
    root.focus();
    line.scrollIntoView({ block: "center" });
    const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
    let last = null;
    for (let n = walker.nextNode(); n; n = walker.nextNode()) last = n;
    const range = document.createRange();
    if (last) range.setStart(last, last.length);
    else range.setStart(line, 0);
    range.collapse(true);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    window.__caretTarget = last ?? line;
    return true;
  }, start);
  if (!found) throw new Error(`no line of text starting "${start}"`);
  // The editor takes the window's selection on its next selection change.
  await pg.waitForFunction(() => {
    const editor = document.querySelector(".lumrae-editor-content").__lexicalEditor;
    const selection = editor.getEditorState()._selection;
    if (!selection || !selection.anchor) return false;
    const el = editor.getElementByKey(selection.anchor.key);
    return el !== null && (el === window.__caretTarget || el.contains(window.__caretTarget));
  }, null, WAIT);
}

// Selects `word` inside the line that holds it, from the keyboard: the caret before the word, then Shift+Right over it.
async function selectWord(pg, lineText, word) {
  await caretAtEnd(pg, lineText);
  const at = lineText.indexOf(word);
  await pg.keyboard.press("Home");
  for (let i = 0; i < at; i++) await pg.keyboard.press("ArrowRight");
  for (let i = 0; i < word.length; i++) await pg.keyboard.press("Shift+ArrowRight");
  await pg.locator(".lumrae-toolbar").waitFor(WAIT);
}

module.exports = { WAIT, MOD, REDO_KEYS, text, element, para, heading, page, doc, storedNodes, storedWhen, runsOf, typesOf, caretAtEnd, selectWord };
