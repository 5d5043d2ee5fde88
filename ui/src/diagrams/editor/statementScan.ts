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

// At one position these are tried in this order.
const LINKS = ["-->", "---", "-.->", "==>"];

export interface FoundLink {
  start: number;
  end: number;
  label: string;
}

function skipSpace(text: string, at: number): number {
  while (at < text.length && /\s/.test(text[at])) at++;
  return at;
}

export function findLink(statement: string, mask: boolean[], from: number): FoundLink | null {
  for (let i = from; i < statement.length; i++) {
    if (!mask[i]) continue;
    const token = LINKS.find((link) => statement.startsWith(link, i));
    if (!token) continue;
    let end = skipSpace(statement, i + token.length);
    let label = "";
    if (statement[end] === "|") {
      const close = statement.indexOf("|", end + 1);
      if (close > end) {
        label = statement.slice(end + 1, close).trim();
        end = skipSpace(statement, close + 1);
      }
    }
    return { start: i, end, label };
  }
  return null;
}
