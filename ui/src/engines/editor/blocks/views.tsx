// Each block kind's view, by type. Apart from the registry, so the
// converters that read the kinds load none of the editor's views.
import type { LexicalEditor, NodeKey } from "lexical";
import type { ComponentType } from "react";

import type { JsonObject } from "../format/json";
import { CanvasBlock } from "./canvas/CanvasBlock";
import { Callout } from "./callout/Callout";
import { ChartBlock } from "./chart/ChartBlock";
import { CodeBlock } from "./code/CodeBlock";
import { DiagramBlock } from "./diagram/DiagramBlock";
import { Divider } from "./divider/Divider";
import { ImageBlock } from "./image/ImageBlock";
import { LegacyBlock } from "./legacy/LegacyBlock";
import { EquationBlock } from "./math/EquationBlock";
import type { BlockType } from "./registry";
import { ShapeBlock } from "./shape/ShapeBlock";
import { TableBlock } from "./sheet/TableBlock";
import { Toc } from "./toc/Toc";
import { Todo } from "./todo/Todo";
import { Toggle } from "./toggle/Toggle";

export interface BlockViewProps {
  editor: LexicalEditor;
  nodeKey: NodeKey;
  payload: JsonObject;
}

export const BLOCK_VIEWS: { readonly [T in BlockType]: ComponentType<BlockViewProps> } = {
  divider: Divider,
  "chart-block": ChartBlock,
  "diagram-block": DiagramBlock,
  "code-block": CodeBlock,
  callout: Callout,
  toggle: Toggle,
  "image-block": ImageBlock,
  "table-block": TableBlock,
  "shape-block": ShapeBlock,
  "math-block": EquationBlock,
  "canvas-block": CanvasBlock,
  todo: Todo,
  toc: Toc,
  "legacy-block": LegacyBlock,
};
