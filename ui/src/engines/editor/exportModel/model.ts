// The one block model every document export starts from: a document's HTML
// read into plain records, so each writer only has to map records to its
// own format.

export interface ExportRun {
  text: string;
  bold?: true;
  italic?: true;
  code?: true;
  underline?: true;
  strikethrough?: true;
  subscript?: true;
  superscript?: true;
  /** Only links with a safe scheme survive the reading. */
  link?: string;
  color?: string;
  background?: string;
  fontFamily?: string;
  fontSize?: string;
}

export interface ExportListItem {
  runs: ExportRun[];
  children: ExportBlock[];
}

export interface ExportTableCell {
  type: "tableHeader" | "tableCell";
  runs: ExportRun[];
}

export interface ExportTocEntry {
  text: string;
  level: 1 | 2 | 3;
}

export type PageSizeName = "letter" | "a4" | "legal" | "tabloid" | "a3";
export type Orientation = "portrait" | "landscape";

export interface PageMargins {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

export type ExportBlock =
  | { type: "heading"; level: 1 | 2 | 3; runs: ExportRun[] }
  /** With children (and no runs) it only stands for a container. */
  | { type: "paragraph"; runs: ExportRun[]; children?: ExportBlock[] }
  | { type: "bulletList"; children: ExportListItem[] }
  | { type: "orderedList"; ordered: true; children: ExportListItem[] }
  | { type: "blockquote"; children: ExportBlock[] }
  | { type: "codeBlock"; code: string; language?: string; caption?: string }
  | { type: "callout"; variant: string; accent: string; background: string; icon: string; runs: ExportRun[] }
  | { type: "toggle"; summary: string; open: boolean; runs: ExportRun[] }
  | { type: "toc"; entries: ExportTocEntry[] }
  | { type: "column"; columnsCount: number; children: ExportBlock[] }
  | { type: "horizontalRule" }
  | { type: "table"; rows: ExportTableCell[][] }
  | { type: "chartBlock"; config: string }
  | { type: "diagramBlock"; diagramCode: string }
  /** A caption, when the picture has one, is kept so its words are written too. */
  | { type: "image"; src: string; caption?: string }
  | {
      type: "page";
      orientation: Orientation;
      pageSize: PageSizeName;
      pageMargins: PageMargins | null;
      children: ExportBlock[];
    }
  | { type: "todo"; checked: boolean; runs: ExportRun[] };

export type ExportBlockOf<T extends ExportBlock["type"]> = Extract<ExportBlock, { type: T }>;

export interface ExportPageGroup {
  nodes: ExportBlock[];
  pageSize: PageSizeName;
  orientation: Orientation;
  margins: PageMargins | null;
}

export interface ExportOptions {
  orientation?: Orientation;
  headerText?: string;
  footerText?: string;
}

export type ExportFormat = "pdf" | "docx" | "pptx" | "md";

export const PAGE_SIZE_NAMES: readonly PageSizeName[] = ["letter", "a4", "legal", "tabloid", "a3"];

/** The text of runs joined, as written. */
export function runsText(runs: readonly ExportRun[]): string {
  return runs.map((r) => r.text).join("");
}

export function isContainer(block: ExportBlock): block is ExportBlockOf<"paragraph"> & { children: ExportBlock[] } {
  return block.type === "paragraph" && block.children !== undefined;
}
