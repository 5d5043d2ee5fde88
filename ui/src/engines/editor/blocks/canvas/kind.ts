// Free-position canvases: a poster or flyer of placed elements, drawn in a
// span so a paragraph may hold one. Its HTML form is a marked placeholder.
import { blockSpan, defineBlockNode } from "../../nodes/BlockNode";
import { blockKind } from "../kind";

export const CanvasNode = defineBlockNode({
  type: "canvas-block",
  nodeName: "CanvasNode",
  defaults: () => ({ content: "", preset: "flyer" }),
  read: "whole",
  element: () => blockSpan("data-canvas-block"),
});

export const canvasKind = blockKind({
  node: CanvasNode,
  label: "Free-position canvas",
  toHtml: () => '<p style="text-align:center;color:#888;border:1px dashed #888;padding:24px">[Free-position canvas]</p>',
});
