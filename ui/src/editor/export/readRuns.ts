// The text runs of an element: every text node with the formatting of the
// elements around it.
import { isSafeLinkUrl } from "../format/links";
import type { ExportRun } from "./model";
import { styleDeclarations } from "./styleText";

type Formatting = Omit<ExportRun, "text">;

// Subtrees that are blocks of their own (read elsewhere) or never document text.
const SKIPPED = new Set(["UL", "OL", "TABLE", "PRE"]);
export const NEVER_TEXT = new Set(["SCRIPT", "STYLE", "TEMPLATE", "NOSCRIPT", "IFRAME", "OBJECT", "EMBED", "SVG", "MATH", "HEAD", "TITLE"]);

const FLAG_OF: Record<string, keyof Formatting> = {
  STRONG: "bold",
  B: "bold",
  EM: "italic",
  I: "italic",
  CODE: "code",
  U: "underline",
  S: "strikethrough",
  DEL: "strikethrough",
  STRIKE: "strikethrough",
  SUB: "subscript",
  SUP: "superscript",
};

function formattingOf(el: Element, inherited: Formatting): Formatting {
  const next: Formatting = { ...inherited };
  const flag = FLAG_OF[el.tagName.toUpperCase()];
  if (flag) (next as Record<string, unknown>)[flag] = true;
  if (el.tagName.toUpperCase() === "A") {
    // An unsafe target loses the link and keeps its text.
    const href = el.getAttribute("href");
    if (href !== null && isSafeLinkUrl(href)) next.link = href;
    else delete next.link;
  }
  const style = styleDeclarations(el.getAttribute("style"));
  const color = style.get("color");
  const background = style.get("background") ?? style.get("background-color");
  const fontFamily = style.get("font-family");
  const fontSize = style.get("font-size");
  if (color) next.color = color;
  if (background) next.background = background;
  if (fontFamily) next.fontFamily = fontFamily;
  if (fontSize) next.fontSize = fontSize;
  return next;
}

/**
 * The runs of an element's subtree in document order. The walk keeps its
 * own stack so that pathological nesting cannot exhaust the call stack.
 */
export function readRuns(root: Node): ExportRun[] {
  const runs: ExportRun[] = [];
  const stack: Array<[Node, Formatting]> = [];
  const pushChildren = (node: Node, f: Formatting) => {
    for (let c = node.lastChild; c; c = c.previousSibling) stack.push([c, f]);
  };
  pushChildren(root, root.nodeType === 1 ? formattingOf(root as Element, {}) : {});
  while (stack.length > 0) {
    const [node, f] = stack.pop()!;
    if (node.nodeType === 3) {
      const text = node.nodeValue ?? "";
      if (text !== "") runs.push({ text, ...f });
      continue;
    }
    if (node.nodeType !== 1) continue;
    const tag = (node as Element).tagName.toUpperCase();
    if (SKIPPED.has(tag) || NEVER_TEXT.has(tag)) continue;
    // A line break inside a paragraph is kept so "Street<br>City" stays two lines.
    if (tag === "BR") {
      runs.push({ text: "\n", ...f });
      continue;
    }
    pushChildren(node, formattingOf(node as Element, f));
  }
  return runs;
}

/** Text of a subtree without script or style content. */
export function plainText(root: Node): string {
  let out = "";
  const stack: Node[] = [root];
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (node.nodeType === 3) {
      out += node.nodeValue ?? "";
      continue;
    }
    if (node.nodeType === 1 && node !== root && NEVER_TEXT.has((node as Element).tagName.toUpperCase())) continue;
    for (let c = node.lastChild; c; c = c.previousSibling) stack.push(c);
  }
  return out;
}
