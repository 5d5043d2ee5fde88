// Keeps every page's content within its page: a pass measures the rendered
// pages, plans the moves and applies them in one update tagged "reflow".
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import type { LexicalEditor } from "lexical";
import { useEffect } from "react";

import { $applyReflow } from "./apply";
import { FIRST_PASS_MS, FOLLOW_UP_MS, MAX_PASSES_PER_CHANGE, QUIET_MS, REFLOW_TAG } from "./constants";
import { measureRenderedPages, type MeasurePages } from "./measure";
import { planReflow } from "./plan";

/** One pass; answers whether it changed anything. */
export function runReflowPass(editor: LexicalEditor, measure: MeasurePages): boolean {
  const pages = measure(editor);
  if (!pages) return false;
  const ops = planReflow(pages);
  if (ops.length === 0) return false;
  editor.update(() => $applyReflow(ops), { discrete: true, tag: REFLOW_TAG });
  return true;
}

const frame = (run: () => void): (() => void) => {
  if (typeof requestAnimationFrame === "function") {
    const id = requestAnimationFrame(run);
    return () => cancelAnimationFrame(id);
  }
  const id = setTimeout(run, 16);
  return () => clearTimeout(id);
};

/** Starts the reflow of `editor`; answers its stop. */
export function startReflow(editor: LexicalEditor, measure: MeasurePages = measureRenderedPages): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let cancelFrame: (() => void) | null = null;
  // Passes since the last change of the user's; bounds a layout that never settles.
  let passes = 0;

  const wait = (ms: number) => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      request();
    }, ms);
  };
  const request = () => {
    if (cancelFrame) return;
    cancelFrame = frame(() => {
      cancelFrame = null;
      if (passes >= MAX_PASSES_PER_CHANGE) return;
      passes++;
      if (runReflowPass(editor, measure)) wait(FOLLOW_UP_MS);
    });
  };

  wait(FIRST_PASS_MS);
  const unregister = editor.registerUpdateListener(({ tags, dirtyElements, dirtyLeaves }) => {
    if (tags.has(REFLOW_TAG)) return;
    if (dirtyElements.size > 0 || dirtyLeaves.size > 0) passes = 0;
    wait(QUIET_MS);
  });
  return () => {
    unregister();
    if (timer !== null) clearTimeout(timer);
    cancelFrame?.();
  };
}

export function PageReflow({ measure = measureRenderedPages }: { measure?: MeasurePages }): null {
  const [editor] = useLexicalComposerContext();
  useEffect(() => startReflow(editor, measure), [editor, measure]);
  return null;
}
