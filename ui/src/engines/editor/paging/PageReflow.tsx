// Keeps every page's content within its page: a pass measures the rendered
// pages, plans the moves and applies them in one update tagged "reflow".
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { HISTORIC_TAG, HISTORY_MERGE_TAG, type LexicalEditor, type NodeKey } from "lexical";
import { useEffect } from "react";

import { $applyReflow } from "./apply";
import { FIRST_PASS_MS, FOLLOW_UP_MS, MAX_NEW_PAGES_PER_PASS, MAX_PASSES_PER_CHANGE, QUIET_MS, REFLOW_TAG, TEMP_ID_PREFIX } from "./constants";
import { createHeightCache, disposeHeights, forgetAllHeights, forgetHeights, keepCutHeight, type HeightCache } from "./heights";
import { measureRenderedPages, type MeasurePages } from "./measure";
import { planReflow, type MeasuredPage, type ReflowOp } from "./plan";
import { startSettling } from "./settle";

/** What one pass did: whether it changed the document, and whether it stopped short of fitting everything. */
export interface ReflowPassResult {
  changed: boolean;
  /** The pass made as many new pages as one pass may: more content waits for the next. */
  growing: boolean;
}

/** The name of the timing each pass leaves for performance observers (the benchmark reads it). */
export const REFLOW_PASS_TIMING = "lumra reflow pass";

// What the timing carries beside the pass's result: its parts' times and its plan's size.
interface PassTimingDetail extends ReflowPassResult {
  measureMs: number;
  /** Of the reading: the heights (with the layout the edit left to do); the rest is the plan with its cuts. */
  heightsMs: number;
  writeMs: number;
  /** Of the writing: the plan applied to the document; the rest is the editor drawing it. */
  applyMs: number;
  ops: number;
  splits: number;
  newPages: number;
}

function notePassTime(start: number, detail: PassTimingDetail): void {
  if (typeof performance === "undefined" || typeof performance.measure !== "function") return;
  try {
    performance.measure(REFLOW_PASS_TIMING, { start, detail });
    // Observers have the entry already; the buffer keeps nothing over a long session.
    performance.clearMeasures(REFLOW_PASS_TIMING);
  } catch {
    // A timing that cannot be noted changes nothing of the pass.
  }
}

/**
 * One pass: every measure is read first (the heights, then the cuts the
 * plan asks for), in one layout, then the plan is written in one update, so
 * the browser lays the pages out once for the reading and once after the
 * writing. The changes join the undo step of
 * the edit that caused them, so an undo takes back the typing (and the
 * layout with it) rather than the layout alone, which the next pass would
 * only redo. With a cache, the blocks a cut made keep the heights the cut
 * gave them.
 */
export function runPass(editor: LexicalEditor, measure: MeasurePages, cache?: HeightCache, written?: Set<NodeKey>): ReflowPassResult {
  const now = () => (typeof performance !== "undefined" ? performance.now() : 0);
  const start = now();
  const result: ReflowPassResult = { changed: false, growing: false };
  const pages = measure(editor);
  const heights = now();
  const ops = pages ? planReflow(pages.pages, pages.splitAt) : [];
  const measured = now();
  let applyMs = 0;
  const newPages = ops.filter((op) => op.op === "createPage").length;
  if (ops.length > 0) {
    const made = new Map<string, NodeKey>();
    editor.update(() => {
      const at = now();
      result.changed = $applyReflow(ops, made);
      applyMs = now() - at;
    }, { discrete: true, tag: [REFLOW_TAG, HISTORY_MERGE_TAG] });
    result.growing = result.changed && newPages >= MAX_NEW_PAGES_PER_PASS;
    if (cache) keepCuts(editor, cache, ops, made);
    if (written && pages) for (const key of pagesWritten(pages.pages, ops, made)) written.add(key);
  }
  if (pages) {
    const splits = ops.filter((op) => op.op === "split").length;
    notePassTime(start, { ...result, measureMs: measured - start, heightsMs: heights - start, writeMs: now() - measured, applyMs, ops: ops.length, splits, newPages });
  }
  return result;
}

// The pages a plan changed: those its blocks left and those they went to.
function pagesWritten(pages: MeasuredPage[], ops: ReflowOp[], made: Map<string, NodeKey>): NodeKey[] {
  const pageOf = new Map<string, string>();
  for (const page of pages) for (const block of page.blocks) pageOf.set(block.key, page.id);
  const out = new Set<NodeKey>();
  const add = (id: string | undefined) => {
    const key = id === undefined ? undefined : (made.get(id) ?? id);
    if (key !== undefined && !key.startsWith(TEMP_ID_PREFIX)) out.add(key);
  };
  for (const op of ops) {
    if (op.op === "split") add(pageOf.get(op.blockKey));
    else if (op.op === "move") {
      add(pageOf.get(op.blockKey));
      add(op.targetPageId);
    } else if (op.op === "createPage") add(op.pageId);
  }
  return [...out];
}

// A cut block's head keeps the height of the block less its tail's lines,
// and the tail the height the cut read; the next pass need not read either.
function keepCuts(editor: LexicalEditor, cache: HeightCache, ops: ReflowOp[], made: Map<string, NodeKey>): void {
  for (const op of ops) {
    if (op.op !== "split") continue;
    const whole = cache.byKey.get(op.blockKey);
    const tailKey = made.get(op.tailId);
    const headEl = editor.getElementByKey(op.blockKey);
    const tailEl = tailKey ? editor.getElementByKey(tailKey) : null;
    if (!whole || !tailKey || !headEl || !tailEl) {
      forgetHeights(cache, [op.blockKey]);
      continue;
    }
    keepCutHeight(cache, op.blockKey, headEl, whole, Math.max(0, whole.height - op.tailHeight + whole.margins));
    keepCutHeight(cache, tailKey, tailEl, whole, op.tailHeight);
  }
}

/** One pass; answers whether it changed anything. */
export function runReflowPass(editor: LexicalEditor, measure: MeasurePages): boolean {
  return runPass(editor, measure).changed;
}

const frame = (run: () => void): (() => void) => {
  if (typeof requestAnimationFrame === "function") {
    const id = requestAnimationFrame(run);
    return () => cancelAnimationFrame(id);
  }
  const id = setTimeout(run, 16);
  return () => clearTimeout(id);
};

/**
 * Starts the reflow of `editor`; answers its stop. After a change of the
 * user's, one pass runs when the typing rests, and one follow-up checks
 * what its writes did to the layout; a pass that changed nothing ends the
 * round. Only a document still growing by its new pages (a long paste)
 * goes on, a pass at a time, up to a bound for a layout that never settles.
 */
export function startReflow(editor: LexicalEditor, measure?: MeasurePages): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let cancelFrame: (() => void) | null = null;
  // Passes since the last change of the user's, and whether the last one
  // stopped at the new-page bound (its follow-up is a growth step, and the
  // last growth step still gets its check).
  let passes = 0;
  let grew = false;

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
      const { changed, growing } = runPass(editor, read, cache ?? undefined, written);
      // While the document grows by its new pages the next pass rewrites them: they are read once it rests.
      if (!growing) {
        settler?.add(written);
        written.clear();
      }
      if (changed && (passes === 1 || growing || grew)) wait(FOLLOW_UP_MS);
      grew = growing;
    });
  };

  // A height the browser drew otherwise than kept asks for a pass of the round under way.
  const cache = measure ? null : createHeightCache(() => wait(QUIET_MS));
  const read: MeasurePages = measure ?? ((ed) => measureRenderedPages(ed, cache ?? undefined));
  // The pages a pass wrote are read again when the window is idle (see settle.ts).
  const settler = cache ? startSettling(editor, cache, () => wait(QUIET_MS)) : null;
  const written = new Set<NodeKey>();

  wait(FIRST_PASS_MS);
  const unregister = editor.registerUpdateListener(({ tags, dirtyElements, dirtyLeaves }) => {
    if (tags.has(REFLOW_TAG)) return;
    if (cache) {
      // An undo puts back a whole earlier document: nothing kept is known to hold.
      if (tags.has(HISTORIC_TAG)) forgetAllHeights(cache);
      else forgetHeights(cache, dirtyElements.keys());
    }
    if (dirtyElements.size > 0 || dirtyLeaves.size > 0) {
      passes = 0;
      grew = false;
    }
    // The pages left to read wait while the user types or moves the caret.
    settler?.hold(QUIET_MS);
    wait(QUIET_MS);
  });
  return () => {
    unregister();
    if (timer !== null) clearTimeout(timer);
    cancelFrame?.();
    settler?.stop();
    if (cache) disposeHeights(cache);
  };
}

export function PageReflow({ measure }: { measure?: MeasurePages }): null {
  const [editor] = useLexicalComposerContext();
  useEffect(() => startReflow(editor, measure), [editor, measure]);
  return null;
}
