// The pages a pass wrote are read again while the window is idle, a page at
// a time: the browser lays out a page that is out of view only when asked,
// so a read here keeps it laid out for the next pass's cuts (which then read
// a laid-out page), and checks the heights the pass kept for its blocks. A
// height that came out otherwise is kept and asks for a pass.
import { $getNodeByKey, type LexicalEditor, type NodeKey } from "lexical";

import { $isPageNode } from "../nodes/PageNode";
import { keepHeight, keptHeight, type HeightCache } from "./heights";
import { contentWidth } from "../format/page";
import { readDrawn } from "./measure";

/** Time a slice may take: a key pressed meanwhile waits for it. */
const SLICE_MS = 4;
/** Wait between slices when the browser has no idle callbacks. */
const SLICE_GAP_MS = 30;

interface IdleDeadlineLike {
  timeRemaining(): number;
}

function whenIdle(run: (deadline: IdleDeadlineLike) => void): () => void {
  const idle = (globalThis as { requestIdleCallback?: (cb: (d: IdleDeadlineLike) => void, o?: { timeout: number }) => number }).requestIdleCallback;
  if (typeof idle === "function") {
    const id = idle(run, { timeout: 2000 });
    return () => (globalThis as unknown as { cancelIdleCallback(id: number): void }).cancelIdleCallback(id);
  }
  const id = setTimeout(() => {
    const start = Date.now();
    run({ timeRemaining: () => Math.max(0, SLICE_MS - (Date.now() - start)) });
  }, SLICE_GAP_MS);
  return () => clearTimeout(id);
}

/** Reads one page's blocks; answers whether a kept height was wrong. */
function checkPage(editor: LexicalEditor, cache: HeightCache, pageKey: NodeKey): boolean {
  return editor.getEditorState().read(() => {
    const page = $getNodeByKey(pageKey);
    if (!$isPageNode(page)) return false;
    const width = contentWidth(page.getPage());
    let wrong = false;
    for (const child of page.getChildren()) {
      const el = editor.getElementByKey(child.getKey());
      if (!el) continue;
      const drawn = readDrawn(el, width);
      const kept = keptHeight(cache, child.getKey(), el, width);
      if (kept && Math.abs(kept.height - drawn.height) < 1 && kept.absolute === drawn.absolute) continue;
      if (kept) wrong = true;
      keepHeight(cache, child.getKey(), drawn);
    }
    return wrong;
  });
}

export interface Settler {
  /** Pages to read when the window is idle. */
  add(pages: Iterable<NodeKey>): void;
  /** The user is typing: no page is read until `ms` after the last call. */
  hold(ms: number): void;
  stop(): void;
}

export function startSettling(editor: LexicalEditor, cache: HeightCache, onWrong: () => void): Settler {
  const waiting = new Set<NodeKey>();
  let cancel: (() => void) | null = null;
  let heldUntil = 0;
  const schedule = () => {
    if (cancel || waiting.size === 0) return;
    const held = heldUntil - Date.now();
    if (held > 0) {
      // A read lays out a page out of view: a key pressed meanwhile would wait for it.
      const id = setTimeout(() => {
        cancel = null;
        schedule();
      }, held);
      cancel = () => clearTimeout(id);
      return;
    }
    cancel = whenIdle((deadline) => {
      cancel = null;
      if (heldUntil > Date.now()) return schedule();
      let wrong = false;
      const start = Date.now();
      // At least one page a slice, so a busy window still gets through them.
      do {
        const [next] = waiting;
        if (next === undefined) break;
        waiting.delete(next);
        if (checkPage(editor, cache, next)) wrong = true;
      } while (deadline.timeRemaining() > 1 && Date.now() - start < SLICE_MS);
      if (wrong) onWrong();
      schedule();
    });
  };
  return {
    add(pages) {
      for (const page of pages) waiting.add(page);
      schedule();
    },
    hold(ms) {
      heldUntil = Math.max(heldUntil, Date.now() + ms);
    },
    stop() {
      cancel?.();
      cancel = null;
      waiting.clear();
    },
  };
}
