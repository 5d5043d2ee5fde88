// Writing a block's payload by its node key, and a block's working copy of
// its payload: every change overlays the changed
// fields and writes the whole copy into the node in one editor update, so
// it joins the undo history. A new payload from outside (undo, reload)
// replaces the copy.
import { $getNodeByKey, type LexicalEditor, type NodeKey } from "lexical";
import { useCallback, useEffect, useRef, useState } from "react";

import type { JsonObject } from "../format/json";
import { $isBlockNode } from "../nodes/BlockNode";

export function writePayload(editor: LexicalEditor, nodeKey: NodeKey, payload: JsonObject): void {
  editor.update(() => {
    const node = $getNodeByKey(nodeKey);
    if ($isBlockNode(node)) node.setPayload(payload);
  });
}

/** Lays the changed fields over the block's stored payload, in one editor update. */
export function updatePayload(editor: LexicalEditor, nodeKey: NodeKey, change: JsonObject): void {
  editor.update(() => {
    const node = $getNodeByKey(nodeKey);
    if ($isBlockNode(node)) node.setPayload({ ...node.getPayload(), ...change });
  });
}

export function usePayload<T extends JsonObject>(
  editor: LexicalEditor,
  nodeKey: NodeKey,
  payload: T,
): [T, (change: Partial<T>) => void] {
  const [copy, setCopy] = useState<T>(payload);
  const latest = useRef(copy);
  const stored = JSON.stringify(payload);
  useEffect(() => {
    latest.current = payload;
    setCopy(payload);
    // The stored text stands for the payload: a fresh but equal object is no change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [stored]);
  const change = useCallback(
    (partial: Partial<T>) => {
      const next = { ...latest.current, ...partial } as T;
      latest.current = next;
      setCopy(next);
      writePayload(editor, nodeKey, next);
    },
    [editor, nodeKey],
  );
  return [copy, change];
}

/** Keeps presses in a block's own fields from reaching the editor around it. */
export const keepInField = {
  onKeyDown: (e: { stopPropagation(): void }) => e.stopPropagation(),
  onPaste: (e: { stopPropagation(): void }) => e.stopPropagation(),
};
