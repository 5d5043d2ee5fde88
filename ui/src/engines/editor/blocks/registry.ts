// The block kinds, one line each: a new kind is its folder and a line here
// (and its view in views.tsx). Where two kinds' export forms could both
// take an element, the one listed first does: dividers, charts, flowcharts
// and pictures are tried in that order, as are code, callouts and toggles;
// the table of contents is read after every other kind's early form.
import { canvasKind } from "./canvas/kind";
import { calloutKind } from "./callout/kind";
import { chartKind } from "./chart/kind";
import { codeKind } from "./code/kind";
import { diagramKind } from "./diagram/kind";
import { dividerKind } from "./divider/kind";
import { imageKind } from "./image/kind";
import { legacyKind } from "./legacy/kind";
import { mathKind } from "./math/kind";
import { shapeKind } from "./shape/kind";
import { tableKind } from "./sheet/kind";
import { tocKind } from "./toc/kind";
import { todoKind } from "./todo/kind";
import { toggleKind } from "./toggle/kind";

export const BLOCK_KINDS = [
  dividerKind,
  chartKind,
  diagramKind,
  codeKind,
  calloutKind,
  toggleKind,
  imageKind,
  tableKind,
  shapeKind,
  mathKind,
  canvasKind,
  todoKind,
  tocKind,
  legacyKind,
] as const;

export type BlockType = (typeof BLOCK_KINDS)[number]["type"];

/** The keys of the insert entries the kinds bring to the catalogue. */
export type BlockInsertKey = NonNullable<(typeof BLOCK_KINDS)[number]["insert"]>[number]["key"];
