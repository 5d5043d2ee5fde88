// The DOCX writer: export blocks as the word-processing library's
// paragraphs and tables. The library loads only when the first DOCX is made.
import { blendOverWhite, docxColor, fontSizePt } from "./colors";
import { innerTitle } from "./fileName";
import { type ExportBlock, type ExportPageGroup, type ExportRun, isContainer, runsText } from "../exportModel/model";
import { type FetchBytes, type PictureBytes, fetchBytes, readPicture } from "./pictures";

type Docx = typeof import("docx");
type Child = InstanceType<Docx["Paragraph"]> | InstanceType<Docx["Table"]>;

const TWIPS = {
  letter: [12240, 15840],
  legal: [12240, 20160],
  tabloid: [15840, 24480],
  a4: [11906, 16838],
  a3: [16838, 23811],
} as const;

export const DOCX_NUMBERING = "default-numbering";
export const DOCX_BULLETS = "lumra-bullets";

// Word keeps nine list levels; deeper items stay at the last.
export const DOCX_LIST_LEVELS = 9;
const LIST_INDENT = 720;

/** Heading sizes in points, as the PDF prints them; the runs of a heading take them from its style. */
export const DOCX_HEADING_PT = [20, 16, 13] as const;

interface RunForce {
  bold?: boolean;
  italics?: boolean;
  /** A heading's runs: size, weight and font come from the heading's style unless the run sets them. */
  styled?: boolean;
}

// A paragraph as plain options until it is made, so a quote can restyle
// the paragraphs its children gave.
interface ParagraphSpec {
  kind: "p";
  runs: ExportRun[];
  force?: RunForce;
  options: Record<string, unknown>;
}
type Part = ParagraphSpec | { kind: "table"; table: Child };

interface Ctx {
  d: Docx;
  fetcher: FetchBytes;
  pictures: Map<ExportBlock, PictureBytes | null>;
  nextListInstance: number;
}

type RunChild = InstanceType<Docx["TextRun"]> | InstanceType<Docx["ExternalHyperlink"]>;

function makeRuns(d: Docx, runs: readonly ExportRun[], force: RunForce = {}): RunChild[] {
  if (runs.length === 0) return [new d.TextRun({ text: "" })];
  return runs.flatMap((run): RunChild[] => {
    const size = fontSizePt(run.fontSize);
    const color = docxColor(run.color);
    const background = docxColor(run.background);
    const shadeColor = run.code ? "F4F4F5" : background;
    const font = run.code ? "Courier New" : (run.fontFamily ?? (force.styled ? undefined : "Calibri"));
    const halfPoints = size !== null ? Math.max(8, Math.round(size * 2)) : run.code ? 18 : force.styled ? undefined : 22;
    const bold = force.bold || run.bold === true;
    const base = {
      ...(bold || !force.styled ? { bold } : {}),
      italics: force.italics || run.italic === true,
      ...(run.underline ? { underline: {} } : {}),
      strike: run.strikethrough === true,
      subScript: run.subscript === true,
      superScript: run.superscript === true,
      ...(font !== undefined ? { font } : {}),
      ...(halfPoints !== undefined ? { size: halfPoints } : {}),
      ...(color ? { color } : {}),
      ...(shadeColor ? { shading: { type: d.ShadingType.SOLID, color: shadeColor, fill: shadeColor } } : {}),
    };
    // A line break inside the text is a break in the run, not a lost character.
    const pieces = run.text.split("\n").map((text, i) => new d.TextRun({ ...base, text, ...(i > 0 ? { break: 1 } : {}) }));
    // Links are kept where a reader can follow them: web and mail targets.
    if (run.link && !run.link.startsWith("#")) return [new d.ExternalHyperlink({ link: run.link, children: pieces })];
    return pieces;
  });
}

const para = (runs: ExportRun[], options: Record<string, unknown> = {}, force?: RunForce): ParagraphSpec => ({ kind: "p", runs, options, force });
const plain = (text: string, runProps: Partial<ExportRun> = {}) => [{ text, ...runProps }];

function makePart(d: Docx, part: Part): Child {
  if (part.kind === "table") return part.table;
  return new d.Paragraph({ ...part.options, children: makeRuns(d, part.runs, part.force) });
}

const NO_BORDER = { style: "none" as const, size: 0, color: "FFFFFF" };

function noBorders(d: Docx) {
  const none = { ...NO_BORDER, style: d.BorderStyle.NONE };
  return { top: none, bottom: none, left: none, right: none, insideHorizontal: none, insideVertical: none };
}

function blockParts(block: ExportBlock, ctx: Ctx): Part[] {
  const { d } = ctx;
  switch (block.type) {
    case "heading": {
      const heading = [d.HeadingLevel.HEADING_1, d.HeadingLevel.HEADING_2, d.HeadingLevel.HEADING_3][block.level - 1];
      return [para(block.runs, { heading, spacing: { before: 240, after: 120 } }, { styled: true })];
    }
    case "paragraph":
      if (isContainer(block)) return blocksParts(block.children, ctx);
      return [para(block.runs, { spacing: { after: 120 } })];
    case "bulletList":
    case "orderedList":
      return listParts(block, 0, ctx);
    case "blockquote": {
      const inner = blocksParts(block.children, ctx);
      const quoted: Part[] = inner.length > 0 ? inner : [para([])];
      const paragraphs = quoted.filter((p): p is ParagraphSpec => p.kind === "p");
      for (const p of paragraphs) {
        p.force = { ...p.force, italics: true, styled: false };
        p.options = {
          ...p.options,
          heading: undefined,
          indent: { left: 720 },
          border: { left: { style: d.BorderStyle.SINGLE, size: 12, color: "ff7a1a", space: 8 } },
          spacing: { after: p === paragraphs[paragraphs.length - 1] ? 200 : 60 },
        };
      }
      return quoted;
    }
    case "codeBlock":
      return block.code.split("\n").map((line) =>
        para(plain(line, { code: true }), { spacing: { after: 0 } }),
      );
    case "horizontalRule":
      return [para([], { border: { bottom: { style: d.BorderStyle.SINGLE, size: 6, color: "cccccc", space: 1 } }, spacing: { before: 200, after: 200 } })];
    case "table":
      return tableParts(block, ctx);
    case "chartBlock":
      return [para(plain("[Chart]", { italic: true, color: "#999999" }), { spacing: { after: 120 } })];
    case "diagramBlock":
      return [para(plain("[Diagram]", { italic: true, color: "#999999" }), { spacing: { after: 120 } })];
    case "image": {
      const picture = ctx.pictures.get(block) ?? null;
      const caption: Part[] = block.caption ? [para(plain(block.caption, { italic: true, color: "#555555" }), { spacing: { after: 120 } })] : [];
      if (!picture || picture.width <= 0 || picture.height <= 0) {
        return [para(plain("[Image]", { italic: true, color: "#999999" }), { spacing: { after: 120 } }), ...caption];
      }
      const scale = Math.min(1, 576 / picture.width);
      const width = Math.max(32, Math.round(picture.width * scale));
      const height = Math.max(24, Math.round(picture.height * scale));
      const image = new d.ImageRun({ type: picture.type, data: picture.bytes, transformation: { width, height } });
      return [{ kind: "table", table: new d.Paragraph({ children: [image], spacing: { after: caption.length > 0 ? 40 : 120 } }) }, ...caption];
    }
    case "callout":
      return calloutParts(block, ctx);
    case "toggle": {
      const out: Part[] = [para(plain(`▸ ${block.summary || "Toggle"}`, { bold: true }), { spacing: { before: 120, after: 40 } })];
      out.push(para(block.runs, { indent: { left: 360 }, spacing: { after: 120 } }));
      return out;
    }
    case "toc":
      return block.entries.map((e) =>
        para(plain(e.text, e.level === 1 ? { bold: true } : {}), { indent: { left: 360 * (e.level - 1) }, spacing: { after: 60 } }),
      );
    case "column":
      return columnParts(block, ctx);
    case "todo":
      return [para([{ text: `${block.checked ? "☑" : "☐"} ` }, ...block.runs], { spacing: { after: 40 } })];
    default:
      return [];
  }
}

/**
 * Every item at its level: the item's text numbered or bulleted, its nested
 * lists one level deeper, its other blocks indented under its text.
 */
function listParts(block: Extract<ExportBlock, { type: "bulletList" | "orderedList" }>, level: number, ctx: Ctx): Part[] {
  // Each list counts from 1 on its own.
  const instance = ctx.nextListInstance++;
  const reference = block.type === "orderedList" ? DOCX_NUMBERING : DOCX_BULLETS;
  const ilvl = Math.min(level, DOCX_LIST_LEVELS - 1);
  const parts: Part[] = [];
  for (const item of block.children) {
    parts.push(para(item.runs, { numbering: { reference, level: ilvl, instance }, spacing: { after: 60 } }));
    for (const child of item.children) {
      if (child.type === "bulletList" || child.type === "orderedList") {
        parts.push(...listParts(child, level + 1, ctx));
        continue;
      }
      for (const part of blockParts(child, ctx)) {
        if (part.kind === "p") part.options = { ...part.options, indent: { left: LIST_INDENT * (ilvl + 1) } };
        parts.push(part);
      }
    }
  }
  return parts;
}

// One numbering definition per kind of list, with a level for each depth.
function listLevels(d: Docx, ordered: boolean) {
  const numberFormats = [d.LevelFormat.DECIMAL, d.LevelFormat.LOWER_LETTER, d.LevelFormat.LOWER_ROMAN];
  const bullets = ["•", "◦", "▪"];
  return Array.from({ length: DOCX_LIST_LEVELS }, (_, level) => ({
    level,
    format: ordered ? numberFormats[level % 3] : d.LevelFormat.BULLET,
    text: ordered ? `%${level + 1}.` : bullets[level % 3],
    alignment: d.AlignmentType.START,
    style: { paragraph: { indent: { left: LIST_INDENT * (level + 1), hanging: level === 0 && ordered ? 260 : 360 } }, run: { size: 22 } },
  }));
}

function blocksParts(blocks: readonly ExportBlock[], ctx: Ctx): Part[] {
  return blocks.flatMap((b) => blockParts(b, ctx));
}

function cellChildren(parts: Part[], ctx: Ctx): Child[] {
  const made = parts.map((p) => makePart(ctx.d, p));
  // A table cell must end with a paragraph.
  return made.length > 0 && made[made.length - 1] instanceof ctx.d.Paragraph ? made : [...made, new ctx.d.Paragraph({})];
}

function tableParts(block: Extract<ExportBlock, { type: "table" }>, ctx: Ctx): Part[] {
  const { d } = ctx;
  try {
    const rows = block.rows.filter((r) => r.length > 0);
    if (rows.length === 0) throw new Error("A table without cells");
    const table = new d.Table({
      width: { size: 100, type: d.WidthType.PERCENTAGE },
      rows: rows.map(
        (row, r) =>
          new d.TableRow({
            children: row.map((cell) => {
              const header = cell.type === "tableHeader";
              return new d.TableCell({
                children: [new d.Paragraph({ children: makeRuns(d, cell.runs, header ? { bold: true } : {}) })],
                ...(r === 0 || header ? { shading: { type: d.ShadingType.SOLID, color: "f0f0f0", fill: "f0f0f0" } } : {}),
              });
            }),
          }),
      ),
    });
    return [{ kind: "table", table }, para([], { spacing: { after: 200 } })];
  } catch {
    return block.rows.map((row) => para(plain(row.map((c) => runsText(c.runs)).join(" | "))));
  }
}

function calloutParts(block: Extract<ExportBlock, { type: "callout" }>, ctx: Ctx): Part[] {
  const { d } = ctx;
  const fill = docxColor(blendOverWhite(block.background || "#f3f4f6")) ?? "F3F4F6";
  const accent = docxColor(block.accent) ?? "3B82F6";
  const runs: ExportRun[] = [];
  if (block.icon !== "") runs.push({ text: `${block.icon} `, bold: true, color: `#${accent}` });
  runs.push(...block.runs);
  const none = { ...NO_BORDER, style: d.BorderStyle.NONE };
  const table = new d.Table({
    width: { size: 100, type: d.WidthType.PERCENTAGE },
    borders: noBorders(d),
    rows: [
      new d.TableRow({
        children: [
          new d.TableCell({
            children: [new d.Paragraph({ children: makeRuns(d, runs) })],
            shading: { type: d.ShadingType.SOLID, color: fill, fill },
            borders: { top: none, bottom: none, right: none, left: { style: d.BorderStyle.SINGLE, size: 24, color: accent } },
            margins: { top: 120, bottom: 120, left: 160, right: 160 },
          }),
        ],
      }),
    ],
  });
  return [{ kind: "table", table }, para([], { spacing: { after: 120 } })];
}

function columnParts(block: Extract<ExportBlock, { type: "column" }>, ctx: Ctx): Part[] {
  const { d } = ctx;
  if (block.children.length === 0) return [];
  const table = new d.Table({
    width: { size: 100, type: d.WidthType.PERCENTAGE },
    borders: noBorders(d),
    rows: [
      new d.TableRow({
        children: block.children.map(
          (col) =>
            new d.TableCell({
              children: cellChildren(isContainer(col) ? blocksParts(col.children, ctx) : blockParts(col, ctx), ctx),
              margins: { right: 120 },
            }),
        ),
      }),
    ],
  });
  return [{ kind: "table", table }, para([], { spacing: { after: 120 } })];
}

function collectImages(blocks: readonly ExportBlock[], out: ExportBlock[]): void {
  for (const b of blocks) {
    if (b.type === "image") out.push(b);
    else if (b.type === "bulletList" || b.type === "orderedList") for (const item of b.children) collectImages(item.children, out);
    else if ("children" in b && b.children) collectImages(b.children as ExportBlock[], out);
  }
}

export async function writeDocx(title: string, groups: readonly ExportPageGroup[], fetcher: FetchBytes = fetchBytes): Promise<Uint8Array> {
  const d = await import("docx");
  const images: ExportBlock[] = [];
  collectImages(groups.flatMap((g) => g.nodes), images);
  const pictures = new Map<ExportBlock, PictureBytes | null>();
  for (const b of images) if (b.type === "image") pictures.set(b, await readPicture(b.src, fetcher));
  const ctx: Ctx = { d, fetcher, pictures, nextListInstance: 1 };

  const sections = groups.map((group, i) => {
    const parts = blocksParts(group.nodes, ctx);
    if (i === 0) {
      parts.unshift(para([{ text: innerTitle(title), bold: true, fontSize: "24pt", fontFamily: "Calibri" }], { spacing: { after: 300 } }));
    }
    const children = parts.map((p) => makePart(d, p));
    const [width, height] = TWIPS[group.pageSize];
    const m = group.margins;
    return {
      properties: {
        page: {
          size: { width, height, orientation: group.orientation === "landscape" ? d.PageOrientation.LANDSCAPE : d.PageOrientation.PORTRAIT },
          margin: m
            ? { top: Math.round(m.top * 15), right: Math.round(m.right * 15), bottom: Math.round(m.bottom * 15), left: Math.round(m.left * 15) }
            : { top: 1440, right: 1440, bottom: 1440, left: 1440 },
        },
      },
      children: children.length > 0 ? children : [new d.Paragraph({})],
    };
  });

  const document = new d.Document({
    title: innerTitle(title),
    numbering: {
      config: [
        { reference: DOCX_NUMBERING, levels: listLevels(d, true) },
        { reference: DOCX_BULLETS, levels: listLevels(d, false) },
      ],
    },
    styles: {
      // The headings' own size and weight, which their runs no longer override.
      default: Object.fromEntries(
        DOCX_HEADING_PT.map((pt, i) => [`heading${i + 1}`, { run: { size: pt * 2, bold: true, font: "Calibri", color: "000000" }, paragraph: { keepNext: true } }]),
      ),
    },
    sections,
  });
  return new Uint8Array(await d.Packer.toArrayBuffer(document));
}
