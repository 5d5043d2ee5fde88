// Shapes: a rectangle, circle, line or speech bubble placed freely on the
// page. They have no HTML form: the document's HTML leaves them out, and
// no slash-menu entry: the Insert panel has a tile for each.
import { between, blockKind, type PanelTile } from "../kind";
import { createShapeNode, ShapeNode } from "./shapeNode";

const shapeTile = (kind: string, label: string, order: number): PanelTile => ({
  label, category: "media", section: "Shapes", order, build: between(() => createShapeNode({ kind })),
});

export const shapeKind = blockKind({
  node: ShapeNode,
  label: "Shape",
  tiles: [shapeTile("rounded-rect", "Rectangle", 10), shapeTile("circle", "Circle", 20), shapeTile("line", "Line", 30), shapeTile("callout", "Callout", 40)],
});
