// A flowchart block: Mermaid text from its payload drawn as a picture,
// placed by the shared frame and edited in a side drawer holding the
// diagram editor. Every change from the editor is written at once.
import type { LexicalEditor, NodeKey } from "lexical";
import { useCallback, useEffect, useRef, useState } from "react";

import { DiagramEditor } from "../../../diagrams";
import type { JsonObject } from "../../format/json";
import { EditDrawer } from "../chart/EditDrawer";
import { PayloadFrame } from "../frame/PayloadFrame";
import { usePayload } from "../usePayload";
import { diagramCodeOf } from "./diagramNode";
import { useFlowchartDrawing } from "./useFlowchartDrawing";
import "./diagram.css";

export function DiagramBlock({ editor, nodeKey, payload }: { editor: LexicalEditor; nodeKey: NodeKey; payload: JsonObject }) {
  const [copy, change] = usePayload(editor, nodeKey, payload);
  const [editing, setEditing] = useState(false);
  const code = diagramCodeOf(copy);
  const drawing = useFlowchartDrawing(code);
  const picture = useRef<HTMLDivElement>(null);
  const svg = drawing && "svg" in drawing ? drawing.svg : null;
  // Stable, so the editor's pending typing is not handed over on each redraw.
  const edit = useCallback((next: string) => change({ code: next }), [change]);

  // The renderer sanitised the picture; it goes in as markup.
  useEffect(() => {
    if (picture.current) picture.current.innerHTML = svg ?? "";
  }, [svg]);

  // The drawer (or picker) stands beside the frame in the tree: inside it, the
  // frame would count the pointer over it as over the block.
  return (
    <>
      <PayloadFrame editor={editor} nodeKey={nodeKey} payload={copy} change={change}>
        <div className={`diagram-block${editing ? " diagram-block--editing" : ""}`}>
          <div className="diagram-block__header">
            <span className="diagram-block__label">Flowchart</span>
            <button type="button" className="diagram-block__edit" aria-expanded={editing} onClick={() => setEditing(!editing)}>
              {editing ? "Done" : "Edit"}
            </button>
          </div>
          <div className="diagram-block__body">
            {drawing && "error" in drawing ? (
              <div className="diagram-block__error" role="alert">
                Diagram error: {drawing.error}
              </div>
            ) : null}
            <div ref={picture} className="diagram-block__picture" hidden={svg === null} />
            {drawing === null ? <p className="diagram-block__empty">Empty flowchart — click Edit to draw it</p> : null}
          </div>
        </div>
      </PayloadFrame>
      {editing && (
        <EditDrawer label="Edit flowchart">
          <div className="docs-edit-drawer__header">
            <h2 className="docs-edit-drawer__title">Edit flowchart</h2>
            <button type="button" className="docs-edit-drawer__close" aria-label="Close" onClick={() => setEditing(false)}>
              ×
            </button>
          </div>
          <div className="docs-edit-drawer__body">
            <DiagramEditor code={code} onChange={edit} />
          </div>
        </EditDrawer>
      )}
    </>
  );
}
