// The block's canvas and the one way to change it: every change is applied
// to the latest canvas and written whole, as JSON text, into the payload's
// `content` in one editor update. The canvas just written is kept, so a
// drag does not parse its own writes back.
import type { LexicalEditor, NodeKey } from "lexical";
import { useCallback, useMemo, useRef } from "react";

import type { JsonObject } from "../../format/json";
import { usePayload } from "../usePayload";
import { newCanvas, parseCanvas, serializeCanvas, type Canvas } from "./model";

export function presetOf(payload: JsonObject): string {
  return typeof payload.preset === "string" ? payload.preset : "flyer";
}

export function useCanvas(editor: LexicalEditor, nodeKey: NodeKey, payload: JsonObject): [Canvas, (change: (canvas: Canvas) => Canvas) => void] {
  const [copy, change] = usePayload(editor, nodeKey, payload);
  const content = typeof copy.content === "string" ? copy.content : "";
  const preset = presetOf(copy);
  const written = useRef<{ text: string; canvas: Canvas } | null>(null);
  const canvas = useMemo(() => {
    if (written.current && written.current.text === content) return written.current.canvas;
    return content === "" ? newCanvas(preset) : parseCanvas(content, newCanvas(preset));
  }, [content, preset]);
  const latest = useRef(canvas);
  latest.current = canvas;

  const apply = useCallback(
    (update: (canvas: Canvas) => Canvas) => {
      const next = update(latest.current);
      const text = serializeCanvas(next);
      latest.current = next;
      written.current = { text, canvas: next };
      change({ content: text });
    },
    [change],
  );
  return [canvas, apply];
}
