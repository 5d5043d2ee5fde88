// Mermaid writes label text inside double quotes, brackets and "|" pairs; a
// link, "&" or ";" there is part of the label, not syntax. These helpers
// find syntax only outside such text, one line at a time, so an unclosed
// bracket can hide the rest of its own line and nothing more.

const OPENERS = new Set(["[", "{", "("]);
const CLOSERS = new Set(["]", "}", ")"]);

/** For each character: true when it is syntax rather than label text. */
export function syntaxMask(line: string): boolean[] {
  const mask: boolean[] = new Array(line.length);
  let quoted = false;
  let piped = false;
  let depth = 0;
  for (let i = 0; i < line.length; i++) {
    const ch = line[i];
    // A quote or "|" with no partner later on the line is a plain character.
    const closes = () => line.indexOf(ch, i + 1) !== -1;
    if (quoted) {
      mask[i] = false;
      if (ch === '"') quoted = false;
    } else if (piped) {
      mask[i] = false;
      if (ch === "|") piped = false;
    } else if (ch === '"' && closes()) {
      mask[i] = false;
      quoted = true;
    } else if (OPENERS.has(ch)) {
      mask[i] = false;
      depth++;
    } else if (CLOSERS.has(ch)) {
      mask[i] = false;
      depth = Math.max(0, depth - 1);
    } else if (ch === "|" && depth === 0 && closes()) {
      mask[i] = false;
      piped = true;
    } else {
      mask[i] = depth === 0;
    }
  }
  return mask;
}

/** Cuts at every syntax occurrence of a one-character separator. */
export function splitOutside(text: string, separator: string): string[] {
  const mask = syntaxMask(text);
  const parts: string[] = [];
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === separator && mask[i]) {
      parts.push(text.slice(start, i));
      start = i + 1;
    }
  }
  parts.push(text.slice(start));
  return parts;
}

// Arrow forms, tried in this order at one position: dotted, plain arrow,
// plain line, thick arrow, thick line. Longer forms ("--->") are Mermaid's
// longer links and are kept as written.
const ARROWS = [/-\.+->?/y, /-{2,}>/y, /-{3,}/y, /={2,}>/y, /={3,}/y];

// Text on a link, Mermaid's other way to label one: "-- text -->",
// "-. text .->", "== text ==>". The opener, then the closer that ends the text.
const TEXT_LINKS: { open: RegExp; close: RegExp; arrow: (closer: string) => string }[] = [
  { open: /--(?![->])/y, close: /-{2,}>|-{3,}/g, arrow: (c) => c },
  { open: /-\.(?![.-])/y, close: /\.+->?/g, arrow: (c) => `-${c}` },
  { open: /==(?![=>])/y, close: /={2,}>|={3,}/g, arrow: (c) => c },
];

export interface FoundLink {
  start: number;
  end: number;
  label: string;
  /** The link as Mermaid draws it, without its text: "-->", "-.->", "==>", "---"… */
  arrow: string;
}

function skipSpace(text: string, at: number): number {
  while (at < text.length && /\s/.test(text[at])) at++;
  return at;
}

function stickyMatch(pattern: RegExp, text: string, at: number): string | null {
  pattern.lastIndex = at;
  const match = pattern.exec(text);
  return match ? match[0] : null;
}

/** "-->|label|" after an arrow: the label and where the link ends. */
function pipedLabel(statement: string, after: number): { label: string; end: number } {
  const end = skipSpace(statement, after);
  if (statement[end] === "|") {
    const close = statement.indexOf("|", end + 1);
    if (close > end) return { label: statement.slice(end + 1, close).trim(), end: skipSpace(statement, close + 1) };
  }
  return { label: "", end };
}

function textLink(statement: string, mask: boolean[], at: number): FoundLink | null {
  for (const { open, close, arrow } of TEXT_LINKS) {
    const opener = stickyMatch(open, statement, at);
    if (!opener) continue;
    close.lastIndex = at + opener.length;
    for (let found = close.exec(statement); found; found = close.exec(statement)) {
      if (!mask[found.index]) continue;
      const label = statement.slice(at + opener.length, found.index).trim();
      // A text holding "|" could not be written back as "-->|text|".
      if (label === "" || label.includes("|")) return null;
      return { start: at, end: skipSpace(statement, found.index + found[0].length), label, arrow: arrow(found[0]) };
    }
  }
  return null;
}

export function findLink(statement: string, mask: boolean[], from: number): FoundLink | null {
  for (let i = from; i < statement.length; i++) {
    if (!mask[i] || (statement[i] !== "-" && statement[i] !== "=")) continue;
    for (const pattern of ARROWS) {
      const arrow = stickyMatch(pattern, statement, i);
      if (!arrow) continue;
      const { label, end } = pipedLabel(statement, i + arrow.length);
      return { start: i, end, label, arrow };
    }
    const text = textLink(statement, mask, i);
    if (text) return text;
  }
  return null;
}
