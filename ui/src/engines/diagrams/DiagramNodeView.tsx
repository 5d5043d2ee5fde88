// One node on the canvas. The label is React text, never markup: labels come
// from the model and from documents.
import { Handle, Position, type NodeProps } from "@xyflow/react";
import { createContext, useContext, useRef, useState, type KeyboardEvent } from "react";

import { TARGET_RIGHT } from "./edgeHandles";
import type { DiagramNode } from "./graph";
import { dispatchNodeLabelChange } from "./renameEvent";

/** The scope of the editor the canvas belongs to, carried by rename events. */
export const EditorScope = createContext<string | undefined>(undefined);

export function DiagramNodeView({ id, data, selected }: NodeProps<DiagramNode>) {
  const editor = useContext(EditorScope);
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(data.label);
  // Enter closes the field, and the field's blur that follows must not
  // commit a second time.
  const open = useRef(false);

  const startEditing = () => {
    setDraft(data.label);
    open.current = true;
    setEditing(true);
  };

  const close = (commit: boolean) => {
    if (!open.current) return;
    open.current = false;
    setEditing(false);
    // An emptied label would be written as empty brackets, which Mermaid
    // does not read as a node: the old label stays.
    if (commit && draft.trim() !== "") dispatchNodeLabelChange({ id, label: draft, ...(editor ? { editor } : {}) });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // The canvas must not take Backspace or Delete as "remove the node".
    event.stopPropagation();
    if (event.key === "Enter") close(true);
    else if (event.key === "Escape") close(false);
  };

  return (
    <div className={`diagram-node-shape diagram-node-${data.shape}${selected ? " selected" : ""}`} onDoubleClick={startEditing}>
      <Handle type="target" position={Position.Top} id="top" className="diagram-handle" />
      <Handle type="target" position={Position.Left} id="left" className="diagram-handle" />
      {/* Where links back up arrive; never where a new link starts (the source handle beside it is). */}
      <Handle type="target" position={Position.Right} id={TARGET_RIGHT} className="diagram-handle" isConnectableStart={false} />
      {editing ? (
        <input
          className="diagram-node-input nodrag"
          aria-label="Node label"
          autoFocus
          value={draft}
          onFocus={(event) => event.target.select()}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={onKeyDown}
          onBlur={() => close(true)}
        />
      ) : (
        <span className="diagram-node-label" title={data.label}>
          {data.label}
        </span>
      )}
      <Handle type="source" position={Position.Bottom} id="bottom" className="diagram-handle" />
      <Handle type="source" position={Position.Right} id="right" className="diagram-handle" />
    </div>
  );
}
