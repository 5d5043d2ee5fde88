// The workbook JSON stored in a spreadsheet record's `data`.
import type { CellRef } from "./address";

export type { CellRef } from "./address";

export interface CellFormat {
  bold?: boolean;
  italic?: boolean;
  strike?: boolean;
  align?: "left" | "center" | "right";
  valign?: "top" | "middle" | "bottom";
  wrap?: boolean;
  border?: { top?: boolean; right?: boolean; bottom?: boolean; left?: boolean };
  fill?: string;
  fontSize?: number;
  numberFormat?: "general" | "number" | "currency" | "percent" | "date";
  color?: string;
}

export interface Cell {
  raw: string;
  format?: CellFormat;
}

export interface MergeRange {
  start: CellRef;
  end: CellRef;
}

export type ConditionalOperator =
  | ">"
  | ">="
  | "<"
  | "<="
  | "="
  | "!="
  | "contains"
  | "notContains"
  | "between";

export interface ConditionalFormatRule {
  id: string;
  range: string;
  operator: ConditionalOperator | string;
  value: string;
  value2?: string;
  fill?: string;
  textColor?: string;
  bold?: boolean;
}

export interface ValidationRule {
  type: "list" | "number" | "whole" | "text" | "date";
  list?: string[];
  min?: number;
  max?: number;
}

export type CellMap = Record<string, Cell>;

export interface Sheet {
  id: string;
  name: string;
  cells: CellMap;
  columnNames: Record<string, string>;
  rowNames: Record<string, string>;
  columnWidths?: Record<string, number>;
  rowHeights?: Record<string, number>;
  frozenRows?: number;
  frozenCols?: number;
  mergedCells?: MergeRange[];
  conditionalFormats?: ConditionalFormatRule[];
  dataValidations?: Record<string, ValidationRule>;
  notes?: Record<string, string>;
}

export interface Workbook {
  id: string;
  title: string;
  sheets: Sheet[];
  activeSheetId: string;
  createdAt: string;
  updatedAt: string;
  scope_id: string | null;
  linkedDocId?: string | null;
  linkedDocTitle?: string | null;
}

export const DEFAULT_WORKBOOK_TITLE = "Untitled Spreadsheet";

export function newId(): string {
  return crypto.randomUUID();
}

export function createSheet(name = "Sheet 1"): Sheet {
  return { id: newId(), name, cells: {}, columnNames: {}, rowNames: {} };
}

export function createWorkbook(title = DEFAULT_WORKBOOK_TITLE, now: Date = new Date()): Workbook {
  const sheet = createSheet("Sheet 1");
  const stamp = now.toISOString();
  return {
    id: newId(),
    title,
    sheets: [sheet],
    activeSheetId: sheet.id,
    createdAt: stamp,
    updatedAt: stamp,
    scope_id: null,
  };
}

/** The name an added sheet gets: "Sheet " + (number of sheets before adding + 1). */
export function nextSheetName(workbook: Pick<Workbook, "sheets">): string {
  return `Sheet ${workbook.sheets.length + 1}`;
}

/** Appends a new sheet; the workbook given is left unchanged. */
export function addSheet(workbook: Workbook): Workbook {
  return { ...workbook, sheets: [...workbook.sheets, createSheet(nextSheetName(workbook))] };
}

/** The sheet shown when the workbook opens: the active one, else the first. */
export function activeSheet(workbook: Workbook): Sheet | undefined {
  return workbook.sheets.find((s) => s.id === workbook.activeSheetId) ?? workbook.sheets[0];
}
