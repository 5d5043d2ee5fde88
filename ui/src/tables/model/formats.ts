import type { CellFormat, Sheet } from "../../engines/sheets";
import { copyCellMap, noteDerived } from "../cellDiff";

export interface ToolbarState {
  bold: boolean;
  italic: boolean;
  wrap: boolean;
  strike: boolean;
  align: "left" | "center" | "right";
  valign: "top" | "middle" | "bottom";
  border: boolean;
  fill: string;
  fontSize: number;
  numberFormat: NonNullable<CellFormat["numberFormat"]>;
}

export const INITIAL_TOOLBAR: ToolbarState = {
  bold: false,
  italic: false,
  wrap: false,
  strike: false,
  align: "left",
  valign: "bottom",
  border: false,
  fill: "",
  fontSize: 13,
  numberFormat: "general",
};

export function toolbarFromFormat(format: CellFormat | undefined): ToolbarState {
  const f = format ?? {};
  return {
    bold: f.bold ?? false,
    italic: f.italic ?? false,
    wrap: f.wrap ?? false,
    strike: f.strike ?? false,
    align: f.align ?? "left",
    valign: f.valign ?? "bottom",
    border: Boolean(f.border && Object.values(f.border).some(Boolean)),
    fill: f.fill ?? "",
    fontSize: f.fontSize ?? 13,
    numberFormat: f.numberFormat ?? "general",
  };
}

/** Writes format keys into every listed cell, creating missing cells with an empty text. */
export function applyFormat(sheet: Sheet, keys: readonly string[], patch: CellFormat): Sheet {
  const cells = copyCellMap(sheet.cells);
  for (const key of keys) {
    const cell = cells[key] ?? { raw: "" };
    cells[key] = { ...cell, format: { ...cell.format, ...patch } };
  }
  noteDerived(cells, sheet.cells, keys);
  return { ...sheet, cells };
}

export type FormatControl =
  | "bold"
  | "italic"
  | "strike"
  | "wrap"
  | "border"
  | "fontDown"
  | "fontUp"
  | { align: ToolbarState["align"] }
  | { valign: ToolbarState["valign"] }
  | { fill: string }
  | { numberFormat: ToolbarState["numberFormat"] };

/** A toolbar control: the toolbar's next state and the key it writes. */
export function formatControl(state: ToolbarState, control: FormatControl): { state: ToolbarState; patch: CellFormat } {
  if (control === "bold") return { state: { ...state, bold: !state.bold }, patch: { bold: !state.bold } };
  if (control === "italic") return { state: { ...state, italic: !state.italic }, patch: { italic: !state.italic } };
  if (control === "strike") return { state: { ...state, strike: !state.strike }, patch: { strike: !state.strike } };
  if (control === "wrap") return { state: { ...state, wrap: !state.wrap }, patch: { wrap: !state.wrap } };
  if (control === "border") {
    return {
      state: { ...state, border: !state.border },
      patch: { border: state.border ? {} : { top: true, right: true, bottom: true, left: true } },
    };
  }
  if (control === "fontDown" || control === "fontUp") {
    const fontSize = Math.max(8, Math.min(48, state.fontSize + (control === "fontUp" ? 1 : -1)));
    return { state: { ...state, fontSize }, patch: { fontSize } };
  }
  return { state: { ...state, ...control }, patch: control };
}
