// Node objects as the converters write them.
import type { JsonObject } from "../format/json";
import { defaultPage } from "../format/page";

export type NodeJson = JsonObject & { type: string };

export function textJson(text: string, format = 0): NodeJson {
  return { type: "text", version: 1, format, mode: "normal", style: "", text, detail: 0 };
}

export function elementJson(type: string, fields: JsonObject, children: NodeJson[]): NodeJson {
  return { type, version: 1, format: "", indent: 0, direction: "ltr", ...fields, children };
}

export function paragraphJson(children: NodeJson[]): NodeJson {
  return elementJson("paragraph", { textFormat: 0 }, children);
}

export function blockJson(type: string, payload: JsonObject): NodeJson {
  return { type, version: 1, format: "", indent: 0, direction: "ltr", payload, children: [] };
}

export function pageJson(children: NodeJson[]): NodeJson {
  return elementJson("page", { page: defaultPage() as unknown as JsonObject }, children);
}

export function rootJson(children: NodeJson[]): { root: NodeJson } {
  return { root: { type: "root", format: "", indent: 0, version: 1, direction: "ltr", children } };
}
