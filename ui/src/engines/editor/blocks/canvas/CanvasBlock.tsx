// The canvas block: a fixed-size design surface in the document with its
// own toolbar, selection and keys (not the shared block frame). Only the
// canvas is stored; the selection is the view's.
import type { LexicalEditor, NodeKey } from "lexical";
import { useCallback, useEffect, useRef, useState } from "react";

import type { JsonObject } from "../../format/json";
import { removeBlock } from "../frame/removeBlock";
import { CanvasStage } from "./CanvasStage";
import { CanvasToolbar } from "./CanvasToolbar";
import { convertToText, countLabel, insertElement, removeElement, updateElement, type CanvasElementType } from "./model";
import { TextFormatBar } from "./TextFormatBar";
import { useCanvas } from "./useCanvas";
import "./canvas.css";

export function CanvasBlock({ editor, nodeKey, payload }: { editor: LexicalEditor; nodeKey: NodeKey; payload: JsonObject }) {
  const [canvas, apply] = useCanvas(editor, nodeKey, payload);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const selected = selectedId === null ? null : (canvas.elements.find((e) => e.id === selectedId) ?? null);

  // A press elsewhere in the document lets go of the selection, so Delete
  // never removes an element of a canvas the user has left.
  useEffect(() => {
    if (selectedId === null) return;
    const press = (e: MouseEvent) => {
      if (e.target instanceof Node && root.current?.contains(e.target)) return;
      setSelectedId(null);
    };
    window.addEventListener("mousedown", press, true);
    return () => window.removeEventListener("mousedown", press, true);
  }, [selectedId]);

  const insert = useCallback(
    (type: CanvasElementType, src?: string) => {
      let id = "";
      apply((c) => {
        const [next, element] = insertElement(c, type, src === undefined ? {} : { src });
        id = element.id;
        return next;
      });
      setSelectedId(id);
    },
    [apply],
  );

  const convert = () => {
    if (!selected) return;
    let id: string | null = null;
    apply((c) => {
      const [next, text] = convertToText(c, selected.id);
      id = text?.id ?? null;
      return next;
    });
    setSelectedId(id);
  };

  const deleteSelected = () => {
    if (!selected) return;
    apply((c) => removeElement(c, selected.id));
    setSelectedId(null);
  };

  return (
    <div ref={root} className="canvas-block" contentEditable={false} suppressContentEditableWarning>
      <CanvasToolbar
        canvas={canvas}
        selected={selected}
        onInsert={insert}
        onConvert={convert}
        onDelete={deleteSelected}
        onBackground={(backgroundColor) => apply((c) => ({ ...c, backgroundColor }))}
      />
      {/* The bar's row is kept while no text is selected: a stage that moved
          down under the pointer on the first press would turn a double-click
          into two presses on different spots. */}
      <div className="canvas-block__format-slot">
        {selected?.type === "text" ? <TextFormatBar element={selected} onFormat={(fields) => apply((c) => updateElement(c, selected.id, fields))} /> : null}
      </div>
      <CanvasStage canvas={canvas} selectedId={selected ? selected.id : null} onSelect={setSelectedId} apply={apply} />
      <div className="canvas-block__status">
        <span>
          {canvas.width} × {canvas.height} · {countLabel(canvas.elements.length)}
        </span>
        <button type="button" className="canvas-block__remove" onClick={() => removeBlock(editor, nodeKey)}>
          Remove canvas
        </button>
      </div>
    </div>
  );
}
