// Find and replace over the document's text runs. Matches ignore case, never
// overlap and lie in one run each; they are taken in document order (a walk
// of the tree), so the next match after the caret is the next one on the
// page, whatever order the runs were made in. A replacement is plain text;
// the text around it keeps its run's format, style and detail, and stays in
// the run's link.
import {
  $createTextNode,
  $getNodeByKey,
  $getRoot,
  $getSelection,
  $isElementNode,
  $isRangeSelection,
  $isTabNode,
  $isTextNode,
  type LexicalNode,
  type NodeKey,
  type PointType,
  type TextNode,
} from "lexical";

export interface TextMatch {
  key: NodeKey;
  start: number;
  end: number;
}

export interface MatchInfo {
  /** 1-based position of the selected match. */
  index: number;
  total: number;
}

/** Longest find text looked for; a longer one finds nothing rather than scanning with it. */
export const MAX_FIND_LENGTH = 1000;

const SYNTAX = /[\\^$.*+?()[\]{}|/]/g;

/** The [start, end) ranges of `find` in `text`, ignoring case, each after the end of the one before. */
export function matchesIn(text: string, find: string): [number, number][] {
  if (find === "" || find.length > MAX_FIND_LENGTH || text.length < find.length) return [];
  const pattern = new RegExp(find.replace(SYNTAX, "\\$&"), "giu");
  const out: [number, number][] = [];
  for (let m = pattern.exec(text); m !== null; m = pattern.exec(text)) {
    out.push([m.index, m.index + m[0].length]);
  }
  return out;
}

/** The document's text runs in reading order. Call inside a read or an update. */
export function $textRunsInOrder(): TextNode[] {
  const runs: TextNode[] = [];
  const walk = (node: LexicalNode) => {
    if ($isTextNode(node)) {
      if (!$isTabNode(node)) runs.push(node);
      return;
    }
    if ($isElementNode(node)) for (const child of node.getChildren()) walk(child);
  };
  walk($getRoot());
  return runs;
}

/** Every match, in document order. */
export function $collectMatches(find: string): TextMatch[] {
  const out: TextMatch[] = [];
  for (const run of $textRunsInOrder()) {
    for (const [start, end] of matchesIn(run.getTextContent(), find)) out.push({ key: run.getKey(), start, end });
  }
  return out;
}

/**
 * The caret as a place in reading order: the index of a run and an offset
 * in it. A point between nodes is the start of the first run after it.
 */
function $placeOf(point: PointType, runs: TextNode[]): { run: number; offset: number } {
  if (point.type === "text") {
    const at = runs.findIndex((r) => r.getKey() === point.key);
    if (at >= 0) return { run: at, offset: point.offset };
  }
  const holder = point.getNode();
  const child = $isElementNode(holder) ? holder.getChildAtIndex(point.offset) : null;
  let before = 0;
  let reached = false;
  const walk = (node: LexicalNode) => {
    if (child && node.is(child)) {
      reached = true;
      return;
    }
    if ($isTextNode(node)) {
      if (!$isTabNode(node)) before += 1;
    } else if ($isElementNode(node)) {
      for (const c of node.getChildren()) {
        walk(c);
        if (reached) return;
      }
    }
    if (!child && node.is(holder)) reached = true;
  };
  walk($getRoot());
  return { run: before, offset: 0 };
}

/** The index of the first match at or after the end of the selection (the first match when there is none). */
export function $nextMatchIndex(matches: TextMatch[]): number {
  const selection = $getSelection();
  if (!$isRangeSelection(selection) || matches.length === 0) return 0;
  const runs = $textRunsInOrder();
  const order = new Map(runs.map((r, i) => [r.getKey(), i]));
  const end = selection.isBackward() ? selection.anchor : selection.focus;
  const place = $placeOf(end, runs);
  const found = matches.findIndex((m) => {
    const run = order.get(m.key) ?? -1;
    return run > place.run || (run === place.run && m.start >= place.offset);
  });
  return found >= 0 ? found : 0;
}

/** The match holding the selection's anchor (start ≤ caret ≤ end, same run), else the first. */
export function $matchAtCaret(matches: TextMatch[]): TextMatch | null {
  if (matches.length === 0) return null;
  const selection = $getSelection();
  if ($isRangeSelection(selection) && selection.anchor.type === "text") {
    const { key, offset } = selection.anchor;
    const held = matches.find((m) => m.key === key && m.start <= offset && offset <= m.end);
    if (held) return held;
  }
  return matches[0];
}

function $runLike(model: TextNode, text: string): TextNode {
  const run = $createTextNode(text);
  run.setFormat(model.getFormat());
  run.setStyle(model.getStyle());
  run.setDetail(model.getDetail());
  run.setMode(model.getMode());
  return run;
}

/**
 * Replaces the ranges of one run: unchanged stretches keep the run's format,
 * style, detail and mode, replacements are plain text. The caret goes after
 * the last replacement.
 */
export function $replaceInRun(run: TextNode, ranges: [number, number][], replacement: string, placeCaret = true): void {
  const text = run.getTextContent();
  // A plain run stays one run: its replacements are plain like the rest of it.
  if (run.getFormat() === 0 && run.getStyle() === "" && run.getDetail() === 0 && run.getMode() === "normal") {
    let replaced = "";
    let at = 0;
    for (const [start, end] of ranges) {
      replaced += text.slice(at, start) + replacement;
      at = end;
    }
    const caret = replaced.length;
    replaced += text.slice(at);
    if (replaced !== "") {
      run.setTextContent(replaced);
      if (placeCaret) run.select(caret, caret);
      return;
    }
  }
  const pieces: TextNode[] = [];
  let caret: { node: TextNode; offset: number } | null = null;
  let at = 0;
  const keep = (stretch: string) => stretch !== "" && pieces.push($runLike(run, stretch));
  for (const [start, end] of ranges) {
    keep(text.slice(at, start));
    if (replacement !== "") pieces.push($createTextNode(replacement));
    caret = pieces.length > 0 ? { node: pieces[pieces.length - 1], offset: pieces[pieces.length - 1].getTextContentSize() } : null;
    at = end;
  }
  keep(text.slice(at));
  if (!caret && pieces.length > 0) caret = { node: pieces[0], offset: 0 };
  for (const piece of pieces) run.insertBefore(piece);
  const parent = run.getParent();
  const index = run.getIndexWithinParent();
  run.remove();
  if (!placeCaret) return;
  if (caret) caret.node.select(caret.offset, caret.offset);
  else if (parent && parent.isAttached()) parent.select(index, index);
}

/** Replaces the match at the caret (or the first); answers whether one was replaced. */
export function $replaceOne(find: string, replacement: string): boolean {
  const match = $matchAtCaret($collectMatches(find));
  if (!match) return false;
  const run = $getNodeByKey(match.key);
  if (!$isTextNode(run)) return false;
  $replaceInRun(run, [[match.start, match.end]], replacement);
  return true;
}

/** Replaces every match; answers how many. */
export function $replaceAll(find: string, replacement: string): number {
  const byRun = new Map<NodeKey, [number, number][]>();
  for (const m of $collectMatches(find)) {
    const list = byRun.get(m.key) ?? [];
    list.push([m.start, m.end]);
    byRun.set(m.key, list);
  }
  // Only the last run's replacement places the caret: moving the selection
  // through every run on the way costs a selection change each.
  let count = 0;
  let left = byRun.size;
  for (const [key, ranges] of byRun) {
    left -= 1;
    const run = $getNodeByKey(key);
    if (!$isTextNode(run)) continue;
    $replaceInRun(run, ranges, replacement, left === 0);
    count += ranges.length;
  }
  return count;
}
