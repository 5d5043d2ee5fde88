// Find in a conversation. The browser's own find sees only the drawn
// messages of a windowed list, so Ctrl+F (Cmd+F) opens this bar instead:
// it searches every message's text, brings each match into view in turn
// and marks the matches in the drawn messages.
import { ChevronDown, ChevronUp, X } from "lucide-react";
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type RefObject } from "react";

import type { ChatMessage } from "../services/chat/types";

/** Matches counted at most, so a one-letter search of a long conversation stays quick. */
export const MAX_MATCHES = 10_000;

const searchable = (m: ChatMessage) => m.role === "user" || m.role === "assistant";

// Messages are replaced, never changed, when their text grows: the lower-case text of each is kept while it lives.
const lowered = new WeakMap<ChatMessage, string>();
function lowerText(m: ChatMessage): string {
  let text = lowered.get(m);
  if (text === undefined) lowered.set(m, (text = m.content.toLowerCase()));
  return text;
}

/** One entry per occurrence of the query (case ignored): the message index. */
export function findMatches(messages: readonly ChatMessage[], query: string): number[] {
  const needle = query.toLowerCase();
  const out: number[] = [];
  if (needle === "") return out;
  for (let i = 0; i < messages.length && out.length < MAX_MATCHES; i++) {
    if (!searchable(messages[i])) continue;
    const hay = lowerText(messages[i]);
    for (let at = hay.indexOf(needle); at >= 0 && out.length < MAX_MATCHES; at = hay.indexOf(needle, at + needle.length)) out.push(i);
  }
  return out;
}

/**
 * Where the current match stands once older messages came in above the ones
 * searched (`pos.head` was the first of them): moved by the matches in the
 * new ones. A search that found nothing then starts at the first match, as
 * a search from the view does when none is below it.
 */
export function shiftedMatch(
  messages: readonly ChatMessage[],
  matches: readonly number[],
  pos: { at: number; head: string | undefined },
  query: string,
): number {
  const added = pos.head === undefined ? -1 : messages.findIndex((m) => m.id === pos.head);
  // Not a list grown above: nothing to keep.
  if (added < 0) return -1;
  if (pos.at >= 0) {
    const before = matches.findIndex((i) => i >= added);
    return pos.at + (before < 0 ? matches.length : before);
  }
  return query !== "" && matches.length > 0 ? 0 : -1;
}

export const isFindKey = (e: { key: string; ctrlKey: boolean; metaKey: boolean; altKey: boolean }) =>
  (e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === "f";

export interface MessageFindState {
  open: boolean;
  query: string;
  matches: number[];
  /** The current match, an index into `matches` (-1: none). */
  at: number;
  /** The message holding the current match (-1: none). */
  found: number;
  input: RefObject<HTMLInputElement | null>;
  show(): void;
  close(): void;
  search(query: string): void;
  step(by: 1 | -1): void;
}

/**
 * `viewStart` gives the first message in view: a new search starts at the
 * first match from there. With `global`, Ctrl+F anywhere on the page opens
 * the bar; otherwise the caller passes its key presses to `onKeyDown`.
 */
export function useMessageFind(messages: readonly ChatMessage[], viewStart: () => number, global: boolean) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  // The current match, and the first message when it was chosen.
  const [pos, setPos] = useState<{ at: number; head: string | undefined }>(() => ({ at: -1, head: messages[0]?.id }));
  const input = useRef<HTMLInputElement>(null);
  const matches = useMemo(() => (open ? findMatches(messages, query) : []), [open, messages, query]);
  const head = messages[0]?.id;
  let at = pos.at;
  if (pos.head !== head) {
    // Older messages loaded above: the same match, moved past theirs.
    at = shiftedMatch(messages, matches, pos, query);
    setPos({ at, head });
  }
  const setAt = (next: number) => setPos({ at: next, head });
  const current = at >= 0 && at < matches.length ? at : -1;

  const show = () => {
    setOpen(true);
    // The bar may be drawn already: focus it now, or once it is.
    requestAnimationFrame(() => input.current?.select());
    input.current?.select();
  };

  useEffect(() => {
    if (!global) return;
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (!isFindKey(e)) return;
      e.preventDefault();
      show();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [global]);

  const state: MessageFindState = {
    open,
    query,
    matches,
    at: current,
    found: current >= 0 ? matches[current] : -1,
    input,
    show,
    close() {
      setOpen(false);
      setQuery("");
      setAt(-1);
    },
    search(next) {
      setQuery(next);
      const found = findMatches(messages, next);
      const from = viewStart();
      const first = found.findIndex((i) => i >= from);
      setAt(found.length === 0 ? -1 : first >= 0 ? first : 0);
    },
    step(by) {
      if (matches.length === 0) return;
      setAt((current + by + matches.length) % matches.length);
    },
  };
  return state;
}

const HIGHLIGHT = "chat-find";
const HIGHLIGHT_CURRENT = "chat-find-current";

interface HighlightRegistry {
  set(name: string, value: unknown): void;
  delete(name: string): void;
}
const registry = (): HighlightRegistry | null => (globalThis.CSS as unknown as { highlights?: HighlightRegistry })?.highlights ?? null;
const HighlightClass = (globalThis as unknown as { Highlight?: new (...ranges: Range[]) => unknown }).Highlight;

/** The ranges of every occurrence of `needle` (lower case) in an element's text. */
function occurrences(el: HTMLElement, needle: string): Range[] {
  const out: Range[] = [];
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = (node.nodeValue ?? "").toLowerCase();
    for (let at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + needle.length)) {
      const r = document.createRange();
      r.setStart(node, at);
      r.setEnd(node, at + needle.length);
      out.push(r);
    }
  }
  return out;
}

/**
 * Brings the current match's message into view when it changes, and after
 * every drawing marks the matches in the drawn messages (where the engine
 * can mark text ranges), keeping the current one within the view.
 */
export function useRevealFound(
  find: MessageFindState,
  list: RefObject<HTMLElement | null>,
  scrollToIndex: (index: number) => void,
): void {
  const revealed = useRef(-1);
  useEffect(() => {
    if (find.at < 0) {
      revealed.current = -1;
      return;
    }
    revealed.current = -1;
    scrollToIndex(find.found);
  }, [find.at, find.found, find.query]);

  useLayoutEffect(() => {
    const highlights = registry();
    const el = list.current;
    if (!highlights || !HighlightClass || !el) return;
    if (!find.open || find.query === "") {
      highlights.delete(HIGHLIGHT);
      highlights.delete(HIGHLIGHT_CURRENT);
      return;
    }
    const needle = find.query.toLowerCase();
    const all: Range[] = [];
    let current: Range | null = null;
    for (const row of el.querySelectorAll<HTMLElement>("[data-index]")) {
      const index = Number(row.dataset.index);
      const found = occurrences(row, needle);
      all.push(...found);
      if (index === find.found && found.length > 0) {
        // The n-th occurrence in this message, counted as the search counts them.
        const nth = find.at - find.matches.indexOf(index);
        current = found[Math.min(Math.max(nth, 0), found.length - 1)];
      }
    }
    highlights.set(HIGHLIGHT, new HighlightClass(...all));
    if (current) highlights.set(HIGHLIGHT_CURRENT, new HighlightClass(current));
    else highlights.delete(HIGHLIGHT_CURRENT);
    // A long message may hold the match out of view: scroll to it, once.
    if (current && revealed.current !== find.at) {
      revealed.current = find.at;
      const box = el.getBoundingClientRect();
      const spot = current.getBoundingClientRect();
      if (spot.top < box.top || spot.bottom > box.bottom) el.scrollTop += spot.top - box.top - box.height / 2;
    }
  });

  useEffect(
    () => () => {
      registry()?.delete(HIGHLIGHT);
      registry()?.delete(HIGHLIGHT_CURRENT);
    },
    [],
  );
}

export function MessageFind({ find, className = "chat-find" }: { find: MessageFindState; className?: string }) {
  const count = find.matches.length;
  const status =
    find.query === "" ? "" : count === 0 ? "No matches" : `${find.at + 1} of ${count >= MAX_MATCHES ? `${MAX_MATCHES}+` : count}`;
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      find.step(e.shiftKey ? -1 : 1);
    } else if (e.key === "Escape") {
      // Closes the bar only, not what holds it.
      e.preventDefault();
      e.stopPropagation();
      find.close();
    } else if (isFindKey(e)) {
      e.preventDefault();
      e.stopPropagation();
      e.currentTarget.select();
    }
  };
  return (
    <div className={className} role="search">
      <input
        ref={find.input}
        className={`${className}__input`}
        type="search"
        aria-label="Find in conversation"
        placeholder="Find in conversation"
        value={find.query}
        autoFocus
        onChange={(e) => find.search(e.target.value)}
        onKeyDown={onKeyDown}
      />
      <span className={`${className}__count`} aria-live="polite">
        {status}
      </span>
      <button type="button" className={`${className}__button`} aria-label="Previous match" title="Previous match" disabled={count === 0} onClick={() => find.step(-1)}>
        <ChevronUp size={14} aria-hidden="true" />
      </button>
      <button type="button" className={`${className}__button`} aria-label="Next match" title="Next match" disabled={count === 0} onClick={() => find.step(1)}>
        <ChevronDown size={14} aria-hidden="true" />
      </button>
      <button type="button" className={`${className}__button`} aria-label="Close find" title="Close find" onClick={find.close}>
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
