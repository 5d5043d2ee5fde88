// The find bar's state and its three commands over the editor. While the
// focus is in the bar, the editor's selection moves to each match without
// the window's selection following it (that would pull the focus into the
// text); the match is scrolled into view and painted as a highlight.
import { $getNodeByKey, $isTextNode, type LexicalEditor } from "lexical";
import { useCallback, useEffect, useState } from "react";

import { toolUpdate } from "../toolbar/toolUpdate";
import { $collectMatches, $nextMatchIndex, $replaceAll, $replaceOne, type MatchInfo, type TextMatch } from "./findReplace";

const HIGHLIGHT = "lumrae-find-current";

interface HighlightRegistry {
  set(name: string, value: unknown): void;
  delete(name: string): void;
}

function highlights(): HighlightRegistry | null {
  const css = (globalThis as { CSS?: { highlights?: HighlightRegistry } }).CSS;
  const Highlight = (globalThis as { Highlight?: new (...ranges: Range[]) => unknown }).Highlight;
  return css?.highlights && Highlight ? css.highlights : null;
}

function clearHighlight(): void {
  highlights()?.delete(HIGHLIGHT);
}

/** Scrolls the match into view and paints it, where the webview can paint a highlight. */
function reveal(editor: LexicalEditor, match: TextMatch): void {
  const el = editor.getElementByKey(match.key);
  if (!el) return;
  el.scrollIntoView?.({ block: "center" });
  const registry = highlights();
  const text = document.createTreeWalker(el, NodeFilter.SHOW_TEXT).nextNode();
  if (!registry || !text || match.end > (text.textContent ?? "").length) return;
  const range = document.createRange();
  range.setStart(text, match.start);
  range.setEnd(text, match.end);
  const Highlight = (globalThis as unknown as { Highlight: new (...ranges: Range[]) => unknown }).Highlight;
  registry.set(HIGHLIGHT, new Highlight(range));
}

const quietUpdate = (editor: LexicalEditor, change: () => void) => toolUpdate(editor, change, true);

export interface FindReplaceState {
  showFindReplace: boolean;
  findText: string;
  replaceText: string;
  matchInfo: MatchInfo | null;
  /** What the last command found, for the bar's status line. */
  outcome: "no-match" | { replaced: number } | null;
  setShowFindReplace(show: boolean | ((shown: boolean) => boolean)): void;
  setFindText(text: string): void;
  setReplaceText(text: string): void;
  execFind(): boolean;
  execReplace(): boolean;
  execReplaceAll(): number;
}

export function useFindReplace(editor: LexicalEditor, initiallyShown = false): FindReplaceState {
  const [showFindReplace, setShowFindReplace] = useState(initiallyShown);
  const [findText, setFind] = useState("");
  const [replaceText, setReplaceText] = useState("");
  const [matchInfo, setMatchInfo] = useState<MatchInfo | null>(null);
  const [outcome, setOutcome] = useState<FindReplaceState["outcome"]>(null);

  useEffect(() => {
    if (!showFindReplace) clearHighlight();
  }, [showFindReplace]);
  useEffect(() => clearHighlight, []);

  const setFindText = useCallback((text: string) => {
    setFind(text);
    setMatchInfo(null);
    setOutcome(null);
    clearHighlight();
  }, []);

  const execFind = useCallback((): boolean => {
    let found: { match: TextMatch; info: MatchInfo } | null = null;
    if (findText !== "") {
      quietUpdate(editor, () => {
        const matches = $collectMatches(findText);
        if (matches.length === 0) return;
        const index = $nextMatchIndex(matches);
        const match = matches[index];
        const node = $getNodeByKey(match.key);
        if (!$isTextNode(node)) return;
        node.select(match.start, match.end);
        found = { match, info: { index: index + 1, total: matches.length } };
      });
    }
    const result = found as { match: TextMatch; info: MatchInfo } | null;
    setMatchInfo(result ? result.info : null);
    setOutcome(result ? null : findText === "" ? null : "no-match");
    if (result) reveal(editor, result.match);
    else clearHighlight();
    return result !== null;
  }, [editor, findText]);

  const execReplace = useCallback((): boolean => {
    if (findText === "") return false;
    let replaced = false;
    quietUpdate(editor, () => {
      replaced = $replaceOne(findText, replaceText);
    });
    if (!replaced) {
      setMatchInfo(null);
      setOutcome("no-match");
      clearHighlight();
      return false;
    }
    execFind();
    return true;
  }, [editor, execFind, findText, replaceText]);

  const execReplaceAll = useCallback((): number => {
    if (findText === "") return 0;
    let count = 0;
    quietUpdate(editor, () => {
      count = $replaceAll(findText, replaceText);
    });
    setMatchInfo(null);
    setOutcome(count > 0 ? { replaced: count } : "no-match");
    clearHighlight();
    return count;
  }, [editor, findText, replaceText]);

  return { showFindReplace, findText, replaceText, matchInfo, outcome, setShowFindReplace, setFindText, setReplaceText, execFind, execReplace, execReplaceAll };
}
