// Any data file made into a new workbook by the local model: the shared
// upload flow reads the file and asks the model for CSV; its answer is read
// here with the same CSV parser as a CSV file, so a quoted "a, b" stays one
// cell, while an answer that is no CSV still becomes rows and columns.
import { WARMING_TEXT } from "../../documents/model";
import type { UploadTexts } from "../../files/uploadFlow";
import { createWorkbook, type Workbook } from "../../engines/sheets";
import { cellsFromRows, parseCsv } from "./csv";

export const DATA_EXTRACTION_PROMPT =
  "You are a data extraction assistant. Take the raw content below and extract all tabular data into CSV format. Output ONLY a valid CSV with headers on the first row. Do NOT include any conversational text, markdown formatting, or explanation - output pure CSV only. If the data is not tabular, convert it to a meaningful 2-column CSV with 'Field' and 'Value' headers.";

export const TABLE_UPLOAD = {
  filters: [
    { name: "Data Files", extensions: ["csv", "tsv", "txt", "md"] },
    { name: "Documents", extensions: ["pdf"] },
    { name: "All Files", extensions: ["*"] },
  ],
  defaultName: "spreadsheet",
  texts: {
    reading: "Reading file...",
    empty: "File is empty or could not be read.",
    asking: "Asking AI to extract tabular data...",
    creating: "Importing spreadsheet data...",
    failed: "Upload failed. Try again.",
    warming: WARMING_TEXT,
    logLabel: "Upload data file failed:",
  } satisfies UploadTexts,
  emptyClearMs: 2000,
  failedClearMs: 2500,
  systemPrompt: DATA_EXTRACTION_PROMPT,
  maxTokens: 1536,
  messagePrefix: "Raw content from ",
  excerptChars: 30_000,
};

/** Every code fence (```, an optional "csv", white space, one line break) removed; then trimmed. */
export function stripCodeFences(reply: string): string {
  return reply.replace(/```(?:csv)?\s*\n?/g, "").trim();
}

// A line that is no valid CSV (a quote never closed) is cut at every comma,
// each part losing one enclosing quote on either side.
function plainSplit(line: string): string[] {
  return line.split(",").map((part) => part.replace(/^"/, "").replace(/"$/, ""));
}

/**
 * The answer's rows without blank lines. A quote out of place may swallow
 * the lines after it into one field, so then each line is read on its own.
 */
export function replyRows(reply: string): string[][] {
  const whole = parseCsv(reply, { delimiter: ",", skipBlankLines: true });
  if (whole.ok && !whole.strayQuotes) return whole.rows;
  return reply
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => {
      const one = parseCsv(line, { delimiter: "," });
      return one.ok ? (one.rows[0] ?? []) : plainSplit(line);
    });
}

/**
 * The workbook made from the model's answer, or null when the answer has no
 * line with text. Fields are trimmed; an answer too large for a sheet throws.
 */
export function workbookFromReply(title: string, reply: string, now: Date = new Date()): Workbook | null {
  const rows = replyRows(stripCodeFences(reply));
  if (rows.length === 0) return null;
  const cells = cellsFromRows(rows, true);
  if (!cells.ok) throw new Error(cells.error);
  const wb = createWorkbook(title, now);
  return { ...wb, sheets: wb.sheets.map((s, i) => (i === 0 ? { ...s, cells: cells.cells } : s)) };
}
