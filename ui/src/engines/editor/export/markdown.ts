// The Markdown writer: CommonMark that a reader gives back with the same
// structure (nesting by the marker's width, block markers in the text
// escaped, code fenced with its language), plus GitHub-style callouts,
// task items and pipe tables. Each block is written on its own and the
// blocks joined, so blank lines inside code stay as they are.
import { escapeHtml } from "../format/escape";
import { innerTitle } from "./fileName";
import { type ExportBlock, type ExportListItem, type ExportRun, isContainer, runsText } from "../exportModel/model";
import { groupExportPages } from "./pages";

// Characters that could start inline markup where they stand.
const INLINE_MARKUP = /[\\`*_[\]~|]/g;

/** Plain document text as Markdown: markup characters escaped; a "<" that could open HTML is a reference. */
function escapeInline(text: string): string {
  return text
    .replace(INLINE_MARKUP, "\\$&")
    .replace(/&(?=[a-z#][a-z0-9]*;?)/gi, "\\&")
    .replace(/<(?=[a-z!/?])/gi, "&lt;");
}

/**
 * The start of a line that a reader would take for a block marker
 * (heading, quote, list item, thematic break, setext underline) loses that
 * meaning; leading spaces go, as a reader drops them anyway (four would
 * make a code block).
 */
function escapeLineStart(line: string): string {
  const text = line.replace(/^[ \t]+/, "");
  const numbered = /^(\d{1,9})([.)])(?=\s|$)/.exec(text);
  if (numbered) return `${numbered[1]}\\${numbered[2]}${text.slice(numbered[0].length)}`;
  if (/^([#>+=-])/.test(text)) return `\\${text}`;
  return text;
}

function codeSpan(text: string): string {
  const longest = Math.max(0, ...(text.match(/`+/g) ?? []).map((m) => m.length));
  const fence = "`".repeat(longest + 1);
  // A span that starts or ends with a backtick (or a space) is padded; the reader takes one space off each side.
  const pad = /^[`\s]|[`\s]$/.test(text) ? " " : "";
  return `${fence}${pad}${text}${pad}${fence}`;
}

// A link target the reader takes whole: spaces, brackets and parentheses percent-encoded.
function linkTarget(url: string): string {
  return url.replace(/[\s()<>]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, "0")}`);
}

const sameMarks = (a: ExportRun, b: ExportRun) =>
  !!a.bold === !!b.bold &&
  !!a.italic === !!b.italic &&
  !!a.code === !!b.code &&
  !!a.strikethrough === !!b.strikethrough &&
  !!a.subscript === !!b.subscript &&
  !!a.superscript === !!b.superscript &&
  a.link === b.link;

// Neighbouring runs with the same marks are one run, so no "****" stands between them.
function joinRuns(runs: readonly ExportRun[]): ExportRun[] {
  const out: ExportRun[] = [];
  for (const run of runs) {
    const last = out[out.length - 1];
    if (last && sameMarks(last, run)) out[out.length - 1] = { ...last, text: last.text + run.text };
    else out.push({ ...run });
  }
  return out;
}

interface Line {
  atStart: boolean;
}

function plainRunText(text: string, line: Line): string {
  return text
    .split("\n")
    .map((part, i) => {
      const start = line.atStart || i > 0;
      const escaped = escapeInline(part);
      return start ? escapeLineStart(escaped) : escaped;
    })
    .join("\n");
}

function runMarkdown(run: ExportRun, line: Line): string {
  if (run.text === "") return "";
  // Emphasis only holds when its markers touch the words: outer spaces stand outside.
  const lead = run.code ? "" : (/^\s*/.exec(run.text)?.[0] ?? "");
  const trail = run.code ? "" : (/\s*$/.exec(run.text.slice(lead.length))?.[0] ?? "");
  const core = run.text.slice(lead.length, run.text.length - trail.length);
  if (core === "") {
    const t = plainRunText(run.text, line);
    line.atStart = run.text.endsWith("\n");
    return t;
  }
  const startsLine = line.atStart && lead === "";
  let t = run.code ? codeSpan(core) : plainRunText(core, { atStart: startsLine });
  if (run.subscript) t = `<sub>${t}</sub>`;
  else if (run.superscript) t = `<sup>${t}</sup>`;
  if (run.bold && run.italic) t = `***${t}***`;
  else if (run.bold) t = `**${t}**`;
  else if (run.italic) t = `*${t}*`;
  if (run.strikethrough) t = `~~${t}~~`;
  if (run.link !== undefined) t = `[${t}](${linkTarget(run.link)})`;
  const before = lead === "" ? "" : plainRunText(lead, line);
  line.atStart = trail.includes("\n");
  return before + t + (trail === "" ? "" : plainRunText(trail, { atStart: false }));
}

/** Runs as one Markdown paragraph; a line break inside them is a hard break. */
export function runsMarkdown(runs: readonly ExportRun[]): string {
  const line: Line = { atStart: true };
  const text = joinRuns(runs)
    .map((r) => runMarkdown(r, line))
    .join("");
  // A hard break cannot begin or end a paragraph.
  return text
    .replace(/^\n+|\n+$/g, "")
    .replace(/[ \t]*\n/g, "\\\n");
}

/** Every line but blank ones moved right by `width` spaces. */
function indentLines(text: string, width: number): string {
  const pad = " ".repeat(width);
  return text
    .split("\n")
    .map((l) => (l === "" ? "" : pad + l))
    .join("\n");
}

const CALLOUT_MARKERS: Record<string, string> = {
  info: "[!NOTE]",
  tip: "[!TIP]",
  success: "[!TIP]",
  warning: "[!WARNING]",
  danger: "[!CAUTION]",
};

function pipeRow(cells: readonly string[]): string {
  return `| ${cells.join(" | ")} |`;
}

function tableMarkdown(block: Extract<ExportBlock, { type: "table" }>): string {
  const rows = block.rows.filter((r) => r.length > 0);
  if (rows.length === 0) return "";
  // Each cell on one line: a line break inside a cell is written as HTML's.
  const cell = (runs: readonly ExportRun[]) => runsMarkdown(runs).replace(/\\\n/g, "<br>");
  const width = Math.max(...rows.map((r) => r.length));
  // A reader drops cells past the header's width, so every row is as wide as the widest.
  const text = rows.map((row) => [...row.map((c) => cell(c.runs)), ...Array(width - row.length).fill("")]);
  return [pipeRow(text[0]), pipeRow(text[0].map(() => "---")), ...text.slice(1).map(pipeRow)].join("\n");
}

function codeFence(code: string, language?: string): string {
  const longest = Math.max(0, ...(code.match(/^`{3,}/gm) ?? []).map((m) => m.length));
  const fence = "`".repeat(Math.max(3, longest + 1));
  const info = language && language !== "plaintext" ? language.replace(/[`\s]/g, "") : "";
  return `${fence}${info}\n${code.replace(/\n$/, "")}\n${fence}`;
}

// The list a block's Markdown ends with at its own indentation, if any: a
// list written right after another with the same marker would be read as
// its continuation, so the next one takes the other marker.
type Tail = { bullet: "-" | "*" } | { delimiter: "." | ")" } | null;

interface Written {
  md: string;
  tail: Tail;
}

const otherBullet = (tail: Tail): "-" | "*" => (tail && "bullet" in tail && tail.bullet === "-" ? "*" : "-");
const otherDelimiter = (tail: Tail): "." | ")" => (tail && "delimiter" in tail && tail.delimiter === "." ? ")" : ".");

function listMarkdown(block: Extract<ExportBlock, { type: "bulletList" | "orderedList" }>, before: Tail): Written {
  if (block.type === "orderedList") {
    const delimiter = otherDelimiter(before);
    return { md: block.children.map((item, i) => itemMarkdown(item, `${i + 1}${delimiter} `)).join("\n"), tail: { delimiter } };
  }
  const bullet = otherBullet(before);
  return { md: block.children.map((item) => itemMarkdown(item, `${bullet} `)).join("\n"), tail: { bullet } };
}

// An item's text on the marker's line, its blocks below at the marker's width.
function itemMarkdown(item: ExportListItem, marker: string): string {
  const text = runsMarkdown(item.runs);
  let out = text === "" ? marker.trimEnd() : marker + text.split("\n").join(`\n${" ".repeat(marker.length)}`);
  let tail: Tail = null;
  let first = true;
  for (const child of item.children) {
    const written = blockMarkdown(child, tail);
    if (written.md === "") continue;
    // A list straight under the item's text keeps the item tight; other blocks stand after a blank line;
    // an item without text of its own starts with its first block on the next line (no blank line may come first).
    const list = child.type === "bulletList" || child.type === "orderedList";
    out += (first && (list || text === "") ? "\n" : "\n\n") + indentLines(written.md, marker.length);
    tail = written.tail;
    first = false;
  }
  return out;
}

const plain = (md: string): Written => ({ md, tail: null });

/** One block's Markdown, without the blank line after it. */
export function blockMarkdown(block: ExportBlock, before: Tail = null): Written {
  switch (block.type) {
    case "heading": {
      const text = runsMarkdown(block.runs.map((r) => ({ ...r, text: r.text.replace(/\n/g, " ") })));
      return plain(`${"#".repeat(block.level)} ${text.replace(/#+$/, (h) => `\\${h}`)}`.trimEnd());
    }
    case "paragraph": {
      if (isContainer(block)) return blocksMarkdown(block.children, before);
      return plain(runsText(block.runs).trim() === "" ? "" : runsMarkdown(block.runs));
    }
    case "bulletList":
    case "orderedList":
      return listMarkdown(block, before);
    case "blockquote": {
      const inner = blocksMarkdown(block.children).md;
      return plain(
        inner
          .split("\n")
          .map((line) => (line.trim() === "" ? ">" : `> ${line}`))
          .join("\n"),
      );
    }
    case "codeBlock":
      return plain(codeFence(block.code, block.language));
    case "horizontalRule":
      return plain("---");
    case "table":
      return plain(tableMarkdown(block));
    case "chartBlock":
      return plain("*[Chart]*");
    case "diagramBlock":
      return plain("*[Diagram]*");
    case "image": {
      // The caption is the picture's text for a reader, and stands under it.
      const caption = block.caption ? runsMarkdown([{ text: block.caption, italic: true }]) : "";
      const picture = block.src === "" ? "" : `![${block.caption ? escapeInline(block.caption) : ""}](${linkTarget(block.src)})`;
      return plain([picture, caption].filter((x) => x !== "").join("\n\n"));
    }
    case "callout": {
      const marker = CALLOUT_MARKERS[block.variant] ?? (block.accent !== "" ? null : "[!NOTE]");
      const text = runsMarkdown(block.runs);
      return plain((marker !== null ? `> ${marker}\n` : "") + `> ${text}`);
    }
    case "toggle": {
      const open = block.open ? " open" : "";
      const body = runsMarkdown(block.runs);
      return plain(`<details${open}><summary>${escapeHtml(block.summary || "Toggle")}</summary>\n\n${body}\n\n</details>`);
    }
    case "toc": {
      const bullet = otherBullet(before);
      if (block.entries.length === 0) return plain("");
      return { md: block.entries.map((e) => `${"  ".repeat(e.level - 1)}${bullet} ${runsMarkdown([{ text: e.text }])}`.trimEnd()).join("\n"), tail: { bullet } };
    }
    case "column":
      return blocksMarkdown(block.children, before);
    case "todo": {
      const bullet = otherBullet(before);
      return { md: `${bullet} ${block.checked ? "[x]" : "[ ]"} ${runsMarkdown(block.runs)}`.trimEnd(), tail: { bullet } };
    }
    default:
      return plain("");
  }
}

// The blocks joined by blank lines; task items in a row stay one list.
function blocksMarkdown(blocks: readonly ExportBlock[], before: Tail = null): Written {
  let md = "";
  let tail = before;
  let previous: ExportBlock | null = null;
  for (const block of blocks) {
    const taskAfterTask = block.type === "todo" && previous?.type === "todo";
    // The next task item continues the list of the one before it.
    const written = taskAfterTask && tail && "bullet" in tail ? { md: blockMarkdown(block, { bullet: otherBullet(tail) }).md, tail } : blockMarkdown(block, tail);
    if (written.md === "") continue;
    if (md !== "") md += taskAfterTask ? "\n" : "\n\n";
    md += written.md;
    tail = written.tail;
    previous = block;
  }
  return { md, tail: md === "" ? before : tail };
}

export function writeMarkdown(title: string, html: string, parse: (html: string) => ExportBlock[]): string {
  const blocks = groupExportPages(parse(html)).flatMap((g) => g.nodes);
  const body = blocksMarkdown(blocks).md;
  const heading = `# ${runsMarkdown([{ text: innerTitle(title) }])}`;
  return (body === "" ? heading : `${heading}\n\n${body}`).trim() + "\n";
}
