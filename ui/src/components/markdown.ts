// The small Markdown dialect of chat text, parsed into plain records that
// MarkdownContent draws with React text nodes only. Links keep an address
// only when it is a web or mail address; any other becomes its label.

export type Inline =
  | { kind: "text"; text: string }
  | { kind: "code"; text: string }
  | { kind: "bold"; text: string }
  | { kind: "italic"; text: string }
  | { kind: "link"; text: string; href: string };

export type Block =
  | { kind: "code"; language: string | null; code: string }
  | { kind: "heading"; level: 1 | 2 | 3 | 4; inline: Inline[] }
  | { kind: "list"; ordered: boolean; items: Inline[][] }
  | { kind: "break" }
  | { kind: "paragraph"; inline: Inline[] };

const FENCE = "```";

// The address a link may carry: "http://", "https://" or "mailto:" at the
// start, in any letter case, after trimming; anything else has none.
export function safeLinkAddress(address: string): string | null {
  const trimmed = address.trim();
  return /^(https?:\/\/|mailto:)/i.test(trimmed) ? trimmed : null;
}

const INLINE_PATTERNS: [Inline["kind"], RegExp][] = [
  ["code", /^`([^`]+)`/],
  ["bold", /^\*\*([^*]+)\*\*/],
  ["italic", /^\*([^*]+)\*/],
  ["link", /^\[([^\]]*)\]\(([^)]*)\)/],
];

export function parseInline(text: string): Inline[] {
  const out: Inline[] = [];
  let plain = "";
  const pushText = (t: string) => {
    plain += t;
  };
  const flush = () => {
    if (plain) out.push({ kind: "text", text: plain });
    plain = "";
  };
  let i = 0;
  while (i < text.length) {
    const rest = text.slice(i);
    let matched = false;
    for (const [kind, pattern] of INLINE_PATTERNS) {
      const m = pattern.exec(rest);
      if (!m) continue;
      matched = true;
      if (kind === "link") {
        const href = safeLinkAddress(m[2]);
        if (href === null) {
          pushText(m[1]);
        } else {
          flush();
          out.push({ kind: "link", text: m[1], href });
        }
      } else {
        flush();
        out.push({ kind, text: m[1] } as Inline);
      }
      i += m[0].length;
      break;
    }
    if (!matched) {
      pushText(text[i]);
      i += 1;
    }
  }
  flush();
  return out;
}

function countFences(content: string): number {
  let n = 0;
  for (let at = content.indexOf(FENCE); at !== -1; at = content.indexOf(FENCE, at + FENCE.length)) n++;
  return n;
}

function codeBlock(inner: string): Block {
  // A line break after the first character: the first line names the language.
  if (inner.indexOf("\n", 1) !== -1) {
    const nl = inner.indexOf("\n");
    const language = inner.slice(0, nl).trim();
    return { kind: "code", language: language || null, code: inner.slice(nl + 1) };
  }
  return { kind: "code", language: null, code: inner };
}

const HEADINGS: [string, 1 | 2 | 3 | 4][] = [
  ["#### ", 4],
  ["### ", 3],
  ["## ", 2],
  ["# ", 1],
];

function textBlocks(text: string, out: Block[]): void {
  let list: { kind: "list"; ordered: boolean; items: Inline[][] } | null = null;
  for (const line of text.split("\n")) {
    const bullet = /^[-*]\s/.test(line);
    const numbered = !bullet ? /^\d+\.\s+/.exec(line) : null;
    if (bullet || numbered) {
      const ordered = !bullet;
      const itemText = bullet ? line.slice(2) : line.slice(numbered![0].length);
      if (!list || list.ordered !== ordered) {
        list = { kind: "list", ordered, items: [] };
        out.push(list);
      }
      list.items.push(parseInline(itemText));
      continue;
    }
    list = null;
    const heading = HEADINGS.find(([prefix]) => line.startsWith(prefix));
    if (heading) out.push({ kind: "heading", level: heading[1], inline: parseInline(line.slice(heading[0].length)) });
    else if (line.trim() === "") out.push({ kind: "break" });
    else out.push({ kind: "paragraph", inline: parseInline(line) });
  }
}

export function parseMarkdown(content: string): Block[] {
  if (!content) return [];
  // A streamed reply may stop inside a code block: close it.
  const text = countFences(content) % 2 === 1 ? `${content}\n${FENCE}` : content;
  const parts = text.split(FENCE);
  const blocks: Block[] = [];
  parts.forEach((part, index) => {
    if (index % 2 === 1) blocks.push(codeBlock(part));
    else if (part !== "") textBlocks(part, blocks);
  });
  return blocks;
}
