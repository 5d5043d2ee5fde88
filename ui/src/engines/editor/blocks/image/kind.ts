// Pictures: a source, its text alternative, a caption and a layout (free,
// inline, wrapped left or right, full width).
import { escapeHtml } from "../../format/escape";
import { isObject, textOr, type JsonObject } from "../../format/json";
import { isKeptImageSrc } from "../../format/links";
import { blockJson } from "../../format/shapes";
import { plainText } from "../../exportModel/readRuns";
import { between, blockKind } from "../kind";
import { createImageNode, ImageNode } from "./createImageNode";

function imageHtml(node: JsonObject): string {
  const p = isObject(node.payload) ? node.payload : node;
  const parts: string[] = [];
  if (typeof p.width === "number" && p.width !== 0) parts.push(`width: ${p.width}px`);
  if (p.layout === "wrap-left") parts.push("float: left; margin: 0 20px 12px 0");
  else if (p.layout === "wrap-right") parts.push("float: right; margin: 0 0 12px 20px");
  else if (p.layout === "full-width") parts.push("width: 100%");
  const style = parts.length > 0 ? ` style="${parts.join("; ")}"` : "";
  const caption = textOr(p.caption, "");
  return (
    `<figure data-type="image-block"${style}><img src="${escapeHtml(textOr(p.src, ""))}" alt="${escapeHtml(textOr(p.alt, ""))}" />` +
    (caption !== "" ? `<figcaption>${escapeHtml(caption)}</figcaption>` : "") +
    "</figure>"
  );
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

function readFigure(el: Element) {
  const img = el.querySelector("img");
  const { layout, width } = imageLayoutFromStyle(el.getAttribute("style") ?? "");
  return blockJson("image-block", {
    src: imageSrc(img),
    alt: img?.getAttribute("alt") ?? "",
    caption: el.querySelector("figcaption")?.textContent ?? "",
    layout,
    width,
    freePosition: null,
    path: null,
  });
}

function readImg(el: Element) {
  return blockJson("image-block", {
    src: imageSrc(el),
    alt: el.getAttribute("alt") ?? "",
    caption: "",
    layout: "inline",
    width: null,
    freePosition: null,
    path: null,
  });
}

// Script and file addresses never reach a writer, which would fetch them.
function keptSrc(src: string | null | undefined): string {
  return src && isKeptImageSrc(src) ? src : "";
}

function exportFigure(el: Element) {
  const caption = el.querySelector("figcaption");
  const text = caption ? plainText(caption).trim() : "";
  return { type: "image" as const, src: keptSrc(el.querySelector("img")?.getAttribute("src")), ...(text !== "" ? { caption: text } : {}) };
}

export const imageKind = blockKind({
  node: ImageNode,
  label: "Image",
  toHtml: imageHtml,
  // A picture in the text keeps its place there, as the editor keeps one inserted at the caret.
  fromHtml: { dataTypes: { "image-block": readFigure }, tags: { img: readImg }, inlineTags: { img: readImg } },
  exportForms: [
    { stage: "early", read: (el, tag) => (tag === "figure" && el.getAttribute("data-type") === "image-block" ? exportFigure(el) : null) },
    { stage: "late", read: (el, tag) => (tag === "img" ? { type: "image", src: keptSrc(el.getAttribute("src")) } : null) },
  ],
  insert: [
    {
      key: "image", title: "Image", hint: "Upload or embed a picture", icon: "▣", keywords: "image picture photo upload media", category: "media", order: 160,
      build: between(() => createImageNode()),
      tile: { accent: true },
    },
  ],
});
