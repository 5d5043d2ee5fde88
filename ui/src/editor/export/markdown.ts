// The Markdown writer: plain text, with GitHub-style callouts and pipe tables.
import { escapeHtml } from "../format/escape";
import { innerTitle } from "./fileName";
import { type ExportBlock, type ExportRun, isContainer, runsText } from "./model";
import { groupExportPages } from "./pages";

export function runsMarkdown(runs: readonly ExportRun[]): string {
  return runs.map(runMarkdown).join("");
}

// Document text never becomes markup where the file is shown: a "<" that
// could open an HTML tag is written as a reference (code keeps it as is).
function plainMarkdown(text: string): string {
  return text.replace(/<(?=[a-z!/?])/gi, "&lt;");
}

function runMarkdown(run: ExportRun): string {
  let t = run.code ? `\`${run.text}\`` : plainMarkdown(run.text);
  if (run.subscript) t = `<sub>${t}</sub>`;
  else if (run.superscript) t = `<sup>${t}</sup>`;
  if (run.bold && run.italic) t = `***${t}***`;
  else if (run.bold) t = `**${t}**`;
  else if (run.italic) t = `*${t}*`;
  if (run.strikethrough) t = `~~${t}~~`;
  if (run.link !== undefined) t = `[${t}](${run.link})`;
  return t;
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
  if (block.rows.length === 0) return "";
  const rows = block.rows.map((row) => row.map((c) => runsMarkdown(c.runs).replace(/\|/g, "\\|")));
  const lines = [pipeRow(rows[0]), pipeRow(rows[0].map(() => "---")), ...rows.slice(1).map(pipeRow)];
  return lines.join("\n") + "\n\n";
}

function listMarkdown(block: Extract<ExportBlock, { type: "bulletList" | "orderedList" }>, depth: number): string {
  const indent = "  ".repeat(depth);
  let out = "";
  block.children.forEach((item, i) => {
    const marker = block.type === "orderedList" ? `${i + 1}. ` : "- ";
    out += `${indent}${marker}${runsMarkdown(item.runs)}\n`;
    for (const child of item.children) {
      if (child.type === "bulletList" || child.type === "orderedList") out += listMarkdown(child, depth + 1).replace(/\n\n$/, "\n");
      else if (child.type === "table" || child.type === "codeBlock") out += blockMarkdown(child, depth + 1);
    }
  });
  return out + "\n";
}

export function blockMarkdown(block: ExportBlock, depth: number): string {
  const indent = "  ".repeat(depth);
  switch (block.type) {
    case "heading":
      return `${"#".repeat(block.level)} ${runsMarkdown(block.runs)}\n\n`;
    case "paragraph": {
      if (isContainer(block)) return blocksMarkdown(block.children, depth);
      if (runsText(block.runs).trim() === "") return "\n";
      return `${indent}${runsMarkdown(block.runs)}\n\n`;
    }
    case "bulletList":
    case "orderedList":
      return listMarkdown(block, depth);
    case "blockquote": {
      const inner = blocksMarkdown(block.children, depth).replace(/\n{3,}/g, "\n\n").trim();
      const quoted = inner.split("\n").map((line) => (line.trim() === "" ? ">" : `> ${line}`));
      return quoted.join("\n") + "\n\n";
    }
    case "codeBlock":
      return `\`\`\`\n${block.code}\n\`\`\`\n\n`;
    case "horizontalRule":
      return "---\n\n";
    case "table":
      return tableMarkdown(block);
    case "chartBlock":
      return "*[Chart]*\n\n";
    case "diagramBlock":
      return "*[Diagram]*\n\n";
    case "image":
      return block.src === "" ? "" : `![](${block.src})\n\n`;
    case "callout": {
      const marker = CALLOUT_MARKERS[block.variant] ?? (block.accent !== "" ? null : "[!NOTE]");
      const text = plainMarkdown(runsText(block.runs));
      return (marker !== null ? `> ${marker}\n` : "") + `> ${text}\n\n`;
    }
    case "toggle": {
      const open = block.open ? " open" : "";
      return `<details${open}><summary>${escapeHtml(block.summary || "Toggle")}</summary>\n\n${escapeHtml(runsText(block.runs))}\n\n</details>\n\n`;
    }
    case "toc":
      return block.entries.map((e) => `${"  ".repeat(e.level - 1)}- ${plainMarkdown(e.text)}\n`).join("") + "\n";
    case "column":
      return blocksMarkdown(block.children, depth);
    case "todo":
      return `${indent}- ${block.checked ? "[x]" : "[ ]"} ${runsMarkdown(block.runs)}\n`;
    default:
      return "";
  }
}

function blocksMarkdown(blocks: readonly ExportBlock[], depth: number): string {
  return blocks.map((b) => blockMarkdown(b, depth)).join("");
}

export function writeMarkdown(title: string, html: string, parse: (html: string) => ExportBlock[]): string {
  const blocks = groupExportPages(parse(html)).flatMap((g) => g.nodes);
  const text = `# ${innerTitle(title)}\n\n` + blocksMarkdown(blocks, 0);
  return text.replace(/\n{3,}/g, "\n\n").trim() + "\n";
}
