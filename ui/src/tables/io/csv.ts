// The model's answer to an upload read as CSV rows, with the same parser,
// delimiter guess and line ends as a CSV file (csvCells.ts), and rows made
// cells only within the sheet's bounds.
import Papa from "papaparse";

import { cellKey, type CellMap } from "../../engines/sheets";
import { MAX_COLS, MAX_ROWS } from "../model";
import { type CsvCells, detectDelimiter, withLineFeeds } from "./csvCells";

// `strayQuotes`: a quote stood where a field could not close on it; the parser went on, reading it as text.
export type CsvRows = { ok: true; rows: string[][]; strayQuotes: boolean } | { ok: false; error: string };

export interface CsvOptions {
  /** A fixed delimiter; by default the parser detects it. */
  delimiter?: string;
  /** Drop lines holding only white space. */
  skipBlankLines?: boolean;
}

/**
 * The rows of a CSV text: quoted fields keep their commas, quotes and line
 * breaks. A quote that is never closed would swallow the rest of the file
 * into one field, so it is refused with the parser's message.
 */
export function parseCsv(text: string, options: CsvOptions = {}): CsvRows {
  const result = Papa.parse<string[]>(text, {
    delimiter: options.delimiter ?? detectDelimiter(text),
    skipEmptyLines: options.skipBlankLines ? "greedy" : false,
  });
  const unclosed = result.errors.find((e) => e.code === "MissingQuotes");
  if (unclosed) return { ok: false, error: `${unclosed.message} (row ${(unclosed.row ?? 0) + 1})` };
  const rows = text.includes("\r") ? result.data.map((fields) => fields.map(withLineFeeds)) : result.data;
  return { ok: true, rows, strayQuotes: result.errors.some((e) => e.type === "Quotes") };
}

export const TOO_MANY_ROWS = `More than ${MAX_ROWS.toLocaleString("en-US")} rows: the sheet has no room for them`;
export const TOO_MANY_COLUMNS = `A row has more than ${MAX_COLS.toLocaleString("en-US")} columns: the sheet has no room for them`;

export type { CsvCells } from "./csvCells";

/**
 * Every field that is not empty becomes a cell at (its place in the row,
 * the row's place). Rows or columns past the sheet's last (XFD, 1,048,576)
 * are refused whole rather than cut off without a word.
 */
export function cellsFromRows(rows: readonly string[][], trim = false): CsvCells {
  if (rows.length > MAX_ROWS) return { ok: false, error: TOO_MANY_ROWS };
  const cells: CellMap = {};
  let count = 0;
  for (let row = 0; row < rows.length; row++) {
    const fields = rows[row];
    if (fields.length > MAX_COLS) return { ok: false, error: TOO_MANY_COLUMNS };
    for (let col = 0; col < fields.length; col++) {
      const text = trim ? fields[col].trim() : fields[col];
      if (text === "") continue;
      cells[cellKey({ col, row })] = { raw: text };
      count++;
    }
  }
  return { ok: true, cells, count };
}
