// A CSV file's text read into cells, row by row, with bounds on what a
// sheet takes: past them the reading stops at once and the file is refused
// with a message naming the bound. Imports no more than the parser and the
// cell addresses, so the page's worker can run it.
import Papa from "papaparse";

import { cellKey } from "../../engines/sheets/address";
import type { CellMap } from "../../engines/sheets/model";

/** The most rows and filled cells one import brings into a sheet. */
export const MAX_CSV_ROWS = 100_000;
export const MAX_CSV_CELLS = 300_000;

export const CSV_TOO_MANY_ROWS = `The file has more than ${MAX_CSV_ROWS.toLocaleString("en-US")} rows; a sheet imports at most ${MAX_CSV_ROWS.toLocaleString("en-US")}`;
export const CSV_TOO_MANY_CELLS = `The file has more than ${MAX_CSV_CELLS.toLocaleString("en-US")} filled cells; a sheet imports at most ${MAX_CSV_CELLS.toLocaleString("en-US")}`;

export type CsvCells = { ok: true; cells: CellMap; count: number } | { ok: false; error: string };

// The parser guesses from its first lines, and an empty one (the line feed
// most files end with) spoils the guess: "x;y\n1;2\n" would read as one
// column. So the guess is made without empty lines; the parse keeps them,
// as they still count as rows.
export function detectDelimiter(text: string): string {
  // The parser splits all it is given before it looks at the first lines: give it their start only.
  return Papa.parse<string[]>(text.slice(0, DETECT_CHARS), { skipEmptyLines: "greedy", preview: 10 }).meta.delimiter;
}

const DETECT_CHARS = 64 * 1024;
// The text is read a slice at a time, so a refusal at the bound leaves the rest unread.
const CHUNK_CHARS = 512 * 1024;

// A quoted field keeps the file's own line ends; a cell holds its line
// breaks as line feeds, so a Windows file leaves no carriage return behind.
export function withLineFeeds(field: string): string {
  return field.includes("\r") ? field.replace(/\r\n?/g, "\n") : field;
}

export interface CsvCellBounds {
  /** The sheet's last column, and what a row past it is told. */
  maxCols: number;
  tooManyColumns: string;
}

/**
 * Every field that is not empty becomes a cell at (its place in the row,
 * the row's place). Quoted fields keep their commas, quotes and line
 * breaks; a quote that is never closed would swallow the rest of the file
 * into one field, so it is refused with the parser's message.
 */
export function csvCells(text: string, bounds: CsvCellBounds): CsvCells {
  // Rows are counted as they are read and made cells only once the whole
  // file is known to fit, so a refusal costs no more than the reading.
  const chunks: string[][][] = [];
  let count = 0;
  let row = 0;
  let failure: string | null = null;
  Papa.parse<string[]>(text, {
    delimiter: detectDelimiter(text),
    skipEmptyLines: false,
    chunkSize: CHUNK_CHARS,
    chunk: (result: Papa.ParseResult<string[]>, parser: Papa.Parser) => {
      const fail = (error: string) => {
        failure = error;
        parser.abort();
      };
      // A quote never closed stands at a row; the bounds are checked on the rows before it.
      const unclosed = result.errors.find((e) => e.code === "MissingQuotes");
      const quoteAt = unclosed ? (unclosed.row ?? 0) : Infinity;
      const quoteError = () => fail(`${unclosed!.message} (row ${row + 1})`);
      for (let i = 0; i < result.data.length; i++) {
        if (i === quoteAt) return quoteError();
        const fields = result.data[i];
        let filled = 0;
        for (const f of fields) if (f !== "") filled++;
        // Empty lines past the last row (the line feed a file ends with) bring nothing in.
        if (row >= MAX_CSV_ROWS && filled > 0) return fail(CSV_TOO_MANY_ROWS);
        if (fields.length > bounds.maxCols) return fail(bounds.tooManyColumns);
        count += filled;
        if (count > MAX_CSV_CELLS) return fail(CSV_TOO_MANY_CELLS);
        row++;
      }
      if (quoteAt !== Infinity) return quoteError();
      chunks.push(result.data);
    },
    complete: () => {},
  });
  if (failure !== null) return { ok: false, error: failure };
  const cells: CellMap = {};
  let r = 0;
  for (const data of chunks) {
    for (const fields of data) {
      for (let col = 0; col < fields.length; col++) if (fields[col] !== "") cells[cellKey({ col, row: r })] = { raw: withLineFeeds(fields[col]) };
      r++;
    }
  }
  return { ok: true, cells, count };
}
