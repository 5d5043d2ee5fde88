// The frame of a block that keeps its placement in its own payload: the
// frame's changes overlay the placement fields, layering stores the new
// stacking order, and removal takes the node out of the document.
import type { LexicalEditor, NodeKey } from "lexical";
import type { ReactNode } from "react";

import type { JsonObject } from "../../format/json";
import { BlockFrame } from "./BlockFrame";
import { layerZIndex } from "./layer";
import { placementFields, placementOf } from "./placement";
import { removeBlock } from "./removeBlock";

export function PayloadFrame({ editor, nodeKey, payload, change, children }: {
  editor: LexicalEditor;
  nodeKey: NodeKey;
  payload: JsonObject;
  change: (fields: JsonObject) => void;
  children: ReactNode;
}) {
  return (
    <BlockFrame
      placement={placementOf(payload)}
      onChange={(next) => change(placementFields(next))}
      onLayer={(op) => change({ zIndex: layerZIndex(editor, nodeKey, op) })}
      onDelete={() => removeBlock(editor, nodeKey)}
    >
      {children}
    </BlockFrame>
  );
}
