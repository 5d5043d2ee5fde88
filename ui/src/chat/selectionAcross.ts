// Text selected across a windowed message list: the messages holding the
// selection's ends (or the caret a click left) stay drawn while the reader
// scrolls, and a copy of a
// selection that spans messages not drawn takes their text from the
// conversation itself, so the clipboard gets everything selected.
import { useEffect, useMemo, useRef, useState, type ClipboardEvent, type RefObject } from "react";

import type { ChatMessage } from "../services/chat/types";

const ROW = "[data-index]";

function rowOf(list: HTMLElement, node: Node | null): HTMLElement | null {
  const el = node instanceof Element ? node : (node?.parentElement ?? null);
  const row = el?.closest<HTMLElement>(ROW) ?? null;
  return row && list.contains(row) ? row : null;
}

const indexOf = (row: HTMLElement | null) => (row ? Number(row.dataset.index) : -1);
const NONE: readonly number[] = [];

/** The message indexes of the selection's ends inside the list (-1: that end is outside it). */
function selectionEnds(list: HTMLElement): [number, number] | null {
  const sel = document.getSelection();
  // A caret counts too: Shift+click extends the selection from it.
  if (!sel || sel.rangeCount === 0) return null;
  const a = indexOf(rowOf(list, sel.anchorNode));
  const b = indexOf(rowOf(list, sel.focusNode));
  return a < 0 && b < 0 ? null : [a, b];
}

export function useSelectionAcross(list: RefObject<HTMLElement | null>, messages: readonly ChatMessage[]) {
  // The ends are kept by message id: older messages loaded above move every
  // index, and the rows holding the selection must stay drawn meanwhile.
  const [ends, setEnds] = useState<readonly string[]>([]);
  const current = useRef(messages);
  current.current = messages;

  useEffect(() => {
    const update = () => {
      const el = list.current;
      const found = el ? selectionEnds(el) : null;
      const next = found ? found.filter((i) => i >= 0).map((i) => current.current[i]?.id ?? "") : [];
      setEnds((now) => (now.length === next.length && now.every((v, i) => v === next[i]) ? now : next));
    };
    document.addEventListener("selectionchange", update);
    return () => document.removeEventListener("selectionchange", update);
  }, [list]);

  const pinned = useMemo(
    () => (ends.length === 0 ? NONE : ends.map((id) => messages.findIndex((m) => m.id === id)).filter((i) => i >= 0)),
    [ends, messages],
  );

  const onCopy = (e: ClipboardEvent<HTMLElement>) => {
    const el = list.current;
    const sel = document.getSelection();
    if (!el || !sel || sel.rangeCount === 0 || sel.isCollapsed) return;
    const range = sel.getRangeAt(0);
    const lo = indexOf(rowOf(el, range.startContainer));
    const hi = indexOf(rowOf(el, range.endContainer));
    if (lo < 0 || hi < 0 || hi - lo < 2) return;
    const drawn = new Map<number, HTMLElement>();
    el.querySelectorAll<HTMLElement>(ROW).forEach((row) => drawn.set(indexOf(row), row));
    let whole = true;
    for (let i = lo + 1; i < hi && whole; i++) whole = drawn.has(i);
    // Everything selected is drawn: the browser's own copy is right.
    if (whole) return;
    const head = document.createRange();
    head.setStart(range.startContainer, range.startOffset);
    head.setEndAfter(drawn.get(lo)!);
    const tail = document.createRange();
    tail.setStartBefore(drawn.get(hi)!);
    tail.setEnd(range.endContainer, range.endOffset);
    const parts = [head.toString().trim()];
    for (let i = lo + 1; i < hi; i++) parts.push((drawn.get(i)?.innerText ?? messages[i]?.content ?? "").trim());
    parts.push(tail.toString().trim());
    e.clipboardData.setData("text/plain", parts.filter((p) => p !== "").join("\n\n"));
    e.preventDefault();
  };

  return { pinned, onCopy };
}
