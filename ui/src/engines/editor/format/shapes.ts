// Node objects as the converters write them.
import type { JsonObject } from "./json";
import { defaultPage } from "./page";

export type NodeJson = JsonObject & { type: string };

export function textJson(text: string, format = 0): NodeJson {
  return { type: "text", version: 1, format, mode: "normal", style: "", text, detail: 0 };
}

export function elementJson(type: string, fields: JsonObject, children: NodeJson[]): NodeJson {
  return { type, version: 1, format: "", indent: 0, direction: "ltr", ...fields, children };
}

// The commonest nodes written out whole, so each kind has one shape.
export function paragraphJson(children: NodeJson[]): NodeJson {
  return { type: "paragraph", version: 1, format: "", indent: 0, direction: "ltr", textFormat: 0, children };
}

export function headingJson(tag: string, children: NodeJson[]): NodeJson {
  return { type: "heading", version: 1, format: "", indent: 0, direction: "ltr", tag, textFormat: 0, children };
}

export function listItemJson(value: number, children: NodeJson[]): NodeJson {
  return { type: "listitem", version: 1, format: "", indent: 0, direction: "ltr", value, children };
}

export function linkJson(url: string, target: string | null, rel: string | null, children: NodeJson[]): NodeJson {
  return { type: "link", version: 1, format: "", indent: 0, direction: "ltr", url, target, rel, title: null, children };
}

export function blockJson(type: string, payload: JsonObject): NodeJson {
  return { type, version: 1, format: "", indent: 0, direction: "ltr", payload, children: [] };
}

/** A legacy block as the importer writes it: its data under `fields`. */
export function legacyJson(fields: JsonObject): NodeJson {
  return { type: "legacy-block", version: 1, format: "", indent: 0, direction: "ltr", fields, children: [] };
}

/** A page; `breakBefore` when a page break starts it. */
export function pageJson(children: NodeJson[], breakBefore = false): NodeJson {
  const fields: JsonObject = { page: defaultPage() as unknown as JsonObject };
  if (breakBefore) fields.breakBefore = true;
  return elementJson("page", fields, children);
}

export function rootJson(children: NodeJson[]): { root: NodeJson } {
  return { root: { type: "root", format: "", indent: 0, version: 1, direction: "ltr", children } };
}

/** The JSON text of a root holding the nodes: the same text as JSON.stringify of `rootJson(children)`. */
export function rootJsonText(children: readonly NodeJson[]): string {
  return `{"root":{"type":"root","format":"","indent":0,"version":1,"direction":"ltr","children":${nodesJsonText(children)}}}`;
}

/**
 * The JSON text of nodes the converters made. Text nodes and paragraphs,
 * most of any document, are written from their known shape; every other
 * node's own fields go through JSON.stringify. Gives the text
 * JSON.stringify would.
 */
export function nodesJsonText(nodes: readonly NodeJson[]): string {
  let out = "[";
  for (let i = 0; i < nodes.length; i++) out += (i > 0 ? "," : "") + nodeJsonText(nodes[i]);
  return out + "]";
}

// Nodes reach here only from the makers above, which give each kind one
// shape with its children last; the commonest kinds are written from that
// shape, any other through JSON.stringify of its own fields.
const ELEMENT_HEAD = '"version":1,"format":"","indent":0,"direction":"ltr",';

function nodeJsonText(node: NodeJson): string {
  switch (node.type) {
    case "text":
      return `{"type":"text","version":1,"format":${node.format},"mode":"normal","style":"","text":${JSON.stringify(node.text)},"detail":0}`;
    case "paragraph":
      return `{"type":"paragraph",${ELEMENT_HEAD}"textFormat":0,"children":${nodesJsonText(node.children as NodeJson[])}}`;
    case "heading":
      return `{"type":"heading",${ELEMENT_HEAD}"tag":${JSON.stringify(node.tag)},"textFormat":0,"children":${nodesJsonText(node.children as NodeJson[])}}`;
    case "listitem":
      return `{"type":"listitem",${ELEMENT_HEAD}"value":${node.value},"children":${nodesJsonText(node.children as NodeJson[])}}`;
    case "link":
      return (
        `{"type":"link",${ELEMENT_HEAD}"url":${JSON.stringify(node.url)},"target":${JSON.stringify(node.target)},` +
        `"rel":${JSON.stringify(node.rel)},"title":null,"children":${nodesJsonText(node.children as NodeJson[])}}`
      );
    default: {
      const children = node.children;
      if (!Array.isArray(children) || children.length === 0) return JSON.stringify(node);
      return `${JSON.stringify({ ...node, children: 0 }).slice(0, -2)}${nodesJsonText(children as NodeJson[])}}`;
    }
  }
}
