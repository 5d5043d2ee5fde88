// HTML (as the agent's tools and older pages store it) to editor JSON.
// The HTML is parsed into an inert document: nothing in it loads or runs,
// where markup set on a live element would fire its onerror at once.
import type { JsonObject } from "../format/json";
import { isKeptImageSrc, isSafeLinkUrl } from "../format/links";
import { blockJson, elementJson, pageJson, paragraphJson, rootJson, textJson, type NodeJson } from "./shapes";

const FORMAT_BITS: Record<string, number> = {
  b: 1,
  strong: 1,
  i: 2,
  em: 2,
  u: 8,
  s: 4,
  strike: 4,
  del: 4,
  code: 16,
};

// Deeper markup than this is flattened to its text: a hostile page must
// not exhaust the stack of the page that opens it.
const MAX_DEPTH = 200;

// Their content is never shown by a browser, so it is not document text.
const HIDDEN = new Set(["script", "style", "template", "noscript", "head", "title", "meta", "link"]);

const TEXT_NODE = 3;
const ELEMENT_NODE = 1;

function nameOf(el: Element): string {
  return el.localName;
}

function textOf(node: Node | null | undefined): string {
  return node?.textContent ?? "";
}

function firstWithin(el: Element, selector: string): Element | null {
  return el.querySelector(selector);
}

function languageOf(code: Element | null): string {
  if (!code) return "plaintext";
  for (const cls of Array.from(code.classList)) {
    if (cls.startsWith("language-")) return cls.slice("language-".length);
  }
  return "plaintext";
}

function imageSrc(el: Element | null): string {
  const src = el?.getAttribute("src") ?? "";
  return isKeptImageSrc(src) ? src : "";
}

export function imageLayoutFromStyle(style: string): { layout: string; width: number | null } {
  let layout = "inline";
  if (/float:\s*left/i.test(style)) layout = "wrap-left";
  else if (/float:\s*right/i.test(style)) layout = "wrap-right";
  else if (/width:\s*100%/i.test(style)) layout = "full-width";
  const w = /width:\s*(\d+)px/i.exec(style);
  return { layout, width: w ? parseInt(w[1], 10) : null };
}

function declaration(style: string, name: string): string | null {
  const re = new RegExp(`(?:^|;)\\s*${name}:([^;]*);`, "i");
  const m = re.exec(style);
  return m ? m[1] : null;
}

export function dividerFromStyle(style: string): JsonObject {
  const value = declaration(style, "border-top") ?? declaration(style, "border");
  if (value === null) return { style: "thin", color: null };
  const hex = /#[0-9a-f]{3,8}\b/i.exec(value);
  const rgb = /rgba?\([^)]*\)/i.exec(value);
  const color = hex ? hex[0] : rgb ? rgb[0] : null;
  const w = /(?:^|[\s,])(\d+(?:\.\d+)?)px/.exec(value);
  const width = w ? parseFloat(w[1]) : 1;
  let kind = "thin";
  if (value.includes("double")) kind = "double";
  else if (value.includes("dashed")) kind = "dashed";
  else if (value.includes("dotted")) kind = "dotted";
  else if (width >= 2.5) kind = "thick";
  return { style: kind, color };
}

function diagramCode(el: Element): string {
  const attr = el.getAttribute("data-diagram-code");
  if (attr) return attr;
  const area = firstWithin(el, "textarea");
  if (area && area.textContent) return area.textContent;
  const withAttr = firstWithin(el, "[data-mermaid]")?.getAttribute("data-mermaid");
  if (withAttr) return withAttr;
  const pre = firstWithin(el, "pre");
  return textOf(pre ?? el).trim();
}

function chartBlock(el: Element): NodeJson {
  let config: unknown = null;
  try {
    config = JSON.parse(el.getAttribute("data-chart-config") ?? "");
  } catch {
    config = null;
  }
  return blockJson("chart-block", config === null || config === undefined ? {} : { config: config as JsonObject });
}

function typedBlock(el: Element, dataType: string): NodeJson | null {
  switch (dataType) {
    case "image-block": {
      const img = firstWithin(el, "img");
      const { layout, width } = imageLayoutFromStyle(el.getAttribute("style") ?? "");
      return blockJson("image-block", {
        src: imageSrc(img),
        alt: img?.getAttribute("alt") ?? "",
        caption: textOf(firstWithin(el, "figcaption")),
        layout,
        width,
        freePosition: null,
        path: null,
      });
    }
    case "chart-block":
      return chartBlock(el);
    case "diagram-block":
      return blockJson("diagram-block", { code: diagramCode(el) });
    case "spreadsheet-block":
      return blockJson("table-block", { spreadsheetId: "", sheetId: "", title: "Imported spreadsheet" });
    case "code-block": {
      const code = firstWithin(el, "code");
      const pre = firstWithin(el, "pre");
      return blockJson("code-block", {
        code: code ? textOf(code) : pre ? textOf(pre) : "",
        language: languageOf(code),
        caption: textOf(firstWithin(el, "figcaption")),
      });
    }
    default:
      return null;
  }
}

// Appends the inline nodes of `node` to `out` (one list per element, not
// one per node: documents run to megabytes).
function inline(node: Node, depth: number, out: NodeJson[]): void {
  if (node.nodeType === TEXT_NODE) {
    const text = node.nodeValue ?? "";
    out.push(textJson(text.includes("\u00a0") ? text.replace(/\u00a0/g, " ") : text));
    return;
  }
  if (node.nodeType !== ELEMENT_NODE) return;
  const el = node as Element;
  if (depth > MAX_DEPTH) {
    out.push(textJson(textOf(el)));
    return;
  }
  const name = nameOf(el);
  if (HIDDEN.has(name)) return;
  if (name === "br") {
    out.push({ type: "linebreak", version: 1 });
    return;
  }
  if (name === "a") {
    const children = inlineContent(el, depth + 1);
    const href = (el.getAttribute("href") ?? "").trim();
    if (href === "" || !isSafeLinkUrl(href)) {
      for (const c of children) out.push(c);
      return;
    }
    out.push(
      elementJson(
        "link",
        { url: href, target: el.getAttribute("target"), rel: el.getAttribute("rel"), title: null },
        children.length > 0 ? children : [textJson(textOf(el))],
      ),
    );
    return;
  }
  const from = out.length;
  inlineChildren(el, depth + 1, out);
  const bit = FORMAT_BITS[name];
  if (bit) {
    for (let i = from; i < out.length; i++) if (out[i].type === "text") out[i].format = ((out[i].format as number) | bit) as number;
  }
}

function inlineChildren(el: Element, depth: number, out: NodeJson[] = []): NodeJson[] {
  for (let child = el.firstChild; child; child = child.nextSibling) inline(child, depth, out);
  return out;
}

// Neighbouring runs of one format are one run, as the editor keeps them;
// dropped markup (sub, a refused link) must not leave a split behind.
function joinRuns(nodes: NodeJson[]): NodeJson[] {
  const out: NodeJson[] = [];
  for (const n of nodes) {
    const last = out[out.length - 1];
    if (n.type === "text" && last?.type === "text" && last.format === n.format) last.text = `${last.text}${n.text}`;
    else out.push(n);
  }
  return out;
}

function inlineContent(el: Element, depth: number): NodeJson[] {
  return joinRuns(inlineChildren(el, depth));
}

function listJson(el: Element, depth: number): NodeJson {
  const ordered = nameOf(el) === "ol";
  const items: NodeJson[] = [];
  let value = 1;
  for (const li of Array.from(el.children)) {
    if (nameOf(li) !== "li") continue;
    // Nested lists keep their place as the format's extra item holding the list.
    const content: NodeJson[] = [];
    const nested: NodeJson[] = [];
    for (let child = li.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === ELEMENT_NODE && (nameOf(child as Element) === "ul" || nameOf(child as Element) === "ol")) {
        nested.push(depth > MAX_DEPTH ? paragraphJson([textJson(textOf(child))]) : listJson(child as Element, depth + 1));
      } else inline(child, depth + 1, content);
    }
    if (content.length > 0 || nested.length === 0) {
      items.push(elementJson("listitem", { value }, joinRuns(content)));
      value++;
    }
    for (const list of nested) {
      if (list.type === "list") items.push(elementJson("listitem", { value }, [list]));
      else items.push(elementJson("listitem", { value: value++ }, list.children as NodeJson[]));
    }
  }
  return elementJson("list", { listType: ordered ? "number" : "bullet", start: 1, tag: ordered ? "ol" : "ul" }, items);
}

function block(node: Node, depth: number): NodeJson[] {
  if (node.nodeType === TEXT_NODE) {
    const text = (node.nodeValue ?? "").trim();
    return text === "" ? [] : [paragraphJson([textJson(text)])];
  }
  if (node.nodeType !== ELEMENT_NODE) return [];
  const el = node as Element;
  if (depth > MAX_DEPTH) {
    const text = textOf(el).trim();
    return text === "" ? [] : [paragraphJson([textJson(text)])];
  }
  if (HIDDEN.has(nameOf(el))) return [];
  const dataType = el.getAttribute("data-type");
  if (dataType !== null) {
    const typed = typedBlock(el, dataType);
    if (typed) return [typed];
  }
  const name = nameOf(el);
  if (/^h[1-6]$/.test(name)) return [elementJson("heading", { tag: name, textFormat: 0 }, inlineContent(el, depth + 1))];
  switch (name) {
    case "p": {
      // "<p><br></p>" is how HTML writes an empty line.
      const content = inlineContent(el, depth + 1);
      return [paragraphJson(content.length === 1 && content[0].type === "linebreak" ? [] : content)];
    }
    case "blockquote":
      return [elementJson("quote", {}, blockChildren(el, depth + 1))];
    case "ul":
    case "ol":
      return [listJson(el, depth)];
    case "pre": {
      const code = firstWithin(el, "code");
      const text = code ? textOf(code) : textOf(el);
      if (code?.classList.contains("language-mermaid")) return [blockJson("diagram-block", { code: text.trim() })];
      return [blockJson("code-block", { language: languageOf(code), code: text, caption: "" })];
    }
    case "hr":
      return [blockJson("divider", dividerFromStyle(el.getAttribute("style") ?? ""))];
    case "img":
      return [
        blockJson("image-block", {
          src: imageSrc(el),
          alt: el.getAttribute("alt") ?? "",
          caption: "",
          layout: "inline",
          width: null,
          freePosition: null,
          path: null,
        }),
      ];
    default:
      return blockChildren(el, depth + 1);
  }
}

function blockChildren(el: Element, depth: number): NodeJson[] {
  const out: NodeJson[] = [];
  for (let child = el.firstChild; child; child = child.nextSibling) out.push(...block(child, depth));
  return out;
}

function isPageBreak(node: Node): boolean {
  return node.nodeType === ELEMENT_NODE && nameOf(node as Element) === "hr" && (node as Element).hasAttribute("data-lumra-page-break");
}

/** The nodes of an HTML text, without pages (used for pasting). */
export function htmlToNodes(html: string): NodeJson[][] {
  const body = parseBody(html);
  const groups: NodeJson[][] = [[]];
  for (let child = body.firstChild; child; child = child.nextSibling) {
    if (isPageBreak(child)) {
      if (groups[groups.length - 1].length > 0) groups.push([]);
      continue;
    }
    groups[groups.length - 1].push(...block(child, 0));
  }
  return groups.filter((g) => g.length > 0);
}

function parseBody(html: string): Element {
  if (typeof DOMParser === "undefined") throw new NoParser();
  try {
    return new DOMParser().parseFromString(html, "text/html").body;
  } catch {
    const doc = new DOMParser().parseFromString("", "text/html");
    const box = doc.createElement("div");
    box.textContent = html;
    return box;
  }
}

class NoParser extends Error {}

export function htmlToEditorJson(html: string): string {
  let groups: NodeJson[][];
  try {
    groups = htmlToNodes(typeof html === "string" ? html : "");
  } catch (err) {
    if (!(err instanceof NoParser)) throw err;
    return JSON.stringify(rootJson([paragraphJson([textJson(String(html).replace(/<[^>]*>/g, " "))])]));
  }
  if (groups.length === 0) return JSON.stringify(rootJson([paragraphJson([])]));
  if (groups.length === 1) return JSON.stringify(rootJson(groups[0]));
  return JSON.stringify(rootJson(groups.map(pageJson)));
}

