// The text runs of an element: every text node with the formatting of the
// elements around it.
import { isSafeLinkUrl } from "../format/links";
import type { ExportRun } from "./model";
import { styleDeclarations } from "./styleText";

type Formatting = Omit<ExportRun, "text">;

// Subtrees that are blocks of their own (read elsewhere) or never document text.
const SKIPPED = new Set(["UL", "OL", "TABLE", "PRE"]);
// Elements whose end is the end of a line when a subtree is read flat.
const LINE_ENDS = new Set(["P", "DIV", "LI", "TR", "PRE", "H1", "H2", "H3", "H4", "H5", "H6", "BLOCKQUOTE", "UL", "OL", "TABLE", "FIGURE", "SECTION"]);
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

export interface RunOptions {
  /**
   * Read lists, tables and code too, each block ending its line: for a
   * table cell, whose runs are all it has, so no word of it is lost.
   */
  flat?: boolean;
  /** Leave out elements that are read as blocks of their own. */
  skip?: (el: Element) => boolean;
}

const LINE_END = Symbol("line end");

/**
 * The runs of a subtree (or of a list of sibling nodes) in document order.
 * The walk keeps its own stack so that pathological nesting cannot exhaust
 * the call stack.
 */
export function readRuns(root: Node | readonly Node[], options: RunOptions = {}): ExportRun[] {
  const runs: ExportRun[] = [];
  const stack: Array<[Node, Formatting] | typeof LINE_END> = [];
  const pushChildren = (node: Node, f: Formatting) => {
    for (let c = node.lastChild; c; c = c.previousSibling) stack.push([c, f]);
  };
  if (Array.isArray(root)) for (let i = root.length - 1; i >= 0; i--) stack.push([root[i], {}]);
  else {
    const node = root as Node;
    pushChildren(node, node.nodeType === 1 ? formattingOf(node as Element, {}) : {});
  }
  const endLine = () => {
    const last = runs[runs.length - 1];
    if (last && !last.text.endsWith("\n")) runs.push({ text: "\n" });
  };
  while (stack.length > 0) {
    const entry = stack.pop()!;
    if (entry === LINE_END) {
      endLine();
      continue;
    }
    const [node, f] = entry;
    if (node.nodeType === 3) {
      const text = node.nodeValue ?? "";
      if (text !== "") runs.push({ text, ...f });
      continue;
    }
    if (node.nodeType !== 1) continue;
    const el = node as Element;
    const tag = el.tagName.toUpperCase();
    if (NEVER_TEXT.has(tag) || (!options.flat && SKIPPED.has(tag)) || options.skip?.(el)) continue;
    // A line break inside a paragraph is kept so "Street<br>City" stays two lines.
    if (tag === "BR") {
      runs.push({ text: "\n", ...f });
      continue;
    }
    if (options.flat && LINE_ENDS.has(tag)) {
      endLine();
      stack.push(LINE_END);
    } else if (options.flat && (tag === "TD" || tag === "TH") && el.previousElementSibling) {
      runs.push({ text: " " });
    }
    pushChildren(node, formattingOf(el, f));
  }
  if (options.flat) {
    // The line ends around the blocks mark where they meet, not the cell's edges.
    while (runs.length > 0 && runs[runs.length - 1].text === "\n") runs.pop();
    while (runs.length > 0 && runs[0].text === "\n") runs.shift();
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
