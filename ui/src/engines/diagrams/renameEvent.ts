// A node's label edit reaches its editor as a window event. The canvas
// passes its editor's scope down, so with two editors open only the one
// holding the node applies it; an event without a scope reaches every editor.
export const NODE_LABEL_CHANGE = "diagram-node-label-change";

export interface NodeLabelChange {
  id: string;
  label: string;
  editor?: string;
}

export function dispatchNodeLabelChange(detail: NodeLabelChange): void {
  window.dispatchEvent(new CustomEvent<NodeLabelChange>(NODE_LABEL_CHANGE, { detail }));
}

export function labelChangeFor(event: Event, editor: string): NodeLabelChange | null {
  const detail = (event as CustomEvent<Partial<NodeLabelChange>>).detail;
  if (!detail || typeof detail.id !== "string" || typeof detail.label !== "string") return null;
  if (detail.editor !== undefined && detail.editor !== editor) return null;
  return { id: detail.id, label: detail.label, editor: detail.editor };
}
