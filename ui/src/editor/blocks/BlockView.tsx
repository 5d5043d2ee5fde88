// Draws a block node by its type.
import type { BlockRenderProps } from "../nodes/render";
import { CanvasBlock } from "./canvas/CanvasBlock";
import { ChartBlock } from "./chart/ChartBlock";
import { Callout } from "./Callout";
import { CodeBlock } from "./CodeBlock";
import { DiagramBlock } from "./diagram/DiagramBlock";
import { Divider } from "./Divider";
import { ImageBlock } from "./image/ImageBlock";
import { LegacyBlock } from "./legacy/LegacyBlock";
import { EquationBlock } from "./math/EquationBlock";
import { Placeholder } from "./Placeholder";
import { ShapeBlock } from "./shape/ShapeBlock";
import { TableBlock } from "./sheet/TableBlock";
import { Toc } from "./Toc";
import { Todo } from "./Todo";
import { Toggle } from "./Toggle";

export function BlockView({ type, nodeKey, payload, editor }: BlockRenderProps) {
  switch (type) {
    case "divider":
      return <Divider payload={payload} />;
    case "callout":
      return <Callout editor={editor} nodeKey={nodeKey} payload={payload} />;
    case "toggle":
      return <Toggle editor={editor} nodeKey={nodeKey} payload={payload} />;
    case "code-block":
      return <CodeBlock editor={editor} nodeKey={nodeKey} payload={payload} />;
    case "todo":
      return <Todo editor={editor} nodeKey={nodeKey} payload={payload} />;
    case "toc":
      return <Toc editor={editor} />;
    case "shape-block":
      return <ShapeBlock editor={editor} nodeKey={nodeKey} payload={payload} />;
    case "image-block":
      return <ImageBlock editor={editor} nodeKey={nodeKey} payload={payload} />;
    case "math-block":
      return <EquationBlock editor={editor} nodeKey={nodeKey} payload={payload} />;
    case "canvas-block":
      return <CanvasBlock editor={editor} nodeKey={nodeKey} payload={payload} />;
    case "chart-block":
      return <ChartBlock editor={editor} nodeKey={nodeKey} payload={payload} />;
    case "diagram-block":
      return <DiagramBlock editor={editor} nodeKey={nodeKey} payload={payload} />;
    case "table-block":
      return <TableBlock editor={editor} nodeKey={nodeKey} payload={payload} />;
    case "legacy-block":
      return <LegacyBlock editor={editor} nodeKey={nodeKey} fields={payload} />;
    default:
      return <Placeholder type={type} payload={payload} />;
  }
}
