// A shape block: a card with its kind and a "Style" button over the drawn
// shape, placed by the shared frame (freely on the page by default).
import type { LexicalEditor, NodeKey } from "lexical";
import { useState } from "react";

import type { JsonObject } from "../../format/json";
import { BlockFrame } from "../frame/BlockFrame";
import { placementOf } from "../frame/placement";
import { removeBlock } from "../frame/removeBlock";
import { unlayeredFields } from "../unlayered";
import { usePayload } from "../usePayload";
import { calloutLabelColour, shapeStyleOf } from "./geometry";
import { ShapeCanvas } from "./ShapeCanvas";
import { ShapeStyleEditor } from "./ShapeStyleEditor";
import "./shape.css";

export const SHAPE_MIN_WIDTH = 140;
export const SHAPE_MAX_WIDTH = 700;

export function ShapeBlock({ editor, nodeKey, payload }: { editor: LexicalEditor; nodeKey: NodeKey; payload: JsonObject }) {
  const [copy, change] = usePayload(editor, nodeKey, payload);
  const [styling, setStyling] = useState(false);
  const style = shapeStyleOf(copy);
  const remove = () => removeBlock(editor, nodeKey);
  return (
    <BlockFrame
      placement={placementOf(copy)}
      onChange={(next) => change(unlayeredFields(next))}
      onDelete={remove}
      minWidth={SHAPE_MIN_WIDTH}
      maxWidth={SHAPE_MAX_WIDTH}
    >
      <div className="editor-shape" data-kind={style.kind}>
        <div className="editor-shape__header">
          <span className="editor-shape__title">Shape · {style.kind}</span>
          <button type="button" className="editor-shape__toggle" aria-expanded={styling} onClick={() => setStyling(!styling)}>
            {styling ? "Done" : "Style"}
          </button>
        </div>
        <div className="editor-shape__area">
          <ShapeCanvas style={style}>
            {style.kind === "callout" && (
              <span className="editor-shape__callout-label" style={{ color: calloutLabelColour(style.fill) }}>
                Callout
              </span>
            )}
          </ShapeCanvas>
        </div>
        {styling && <ShapeStyleEditor style={style} onChange={change} onDelete={remove} />}
      </div>
    </BlockFrame>
  );
}
