import { extractTable, type Sheet, type Workbook } from "../../engines/sheets";

export function chatContext(workbook: Workbook | null): string {
  if (!workbook || workbook.sheets.length === 0) return "";
  const sheet = workbook.sheets.find((s) => s.id === workbook.activeSheetId) ?? workbook.sheets[0];
  if (!sheet) return "";
  const table = extractTable(sheet);
  const lines = table.rows.slice(0, 30).map((row, n) => `${table.headers[n] || `Row ${n + 1}`}: ${row.join(", ")}`);
  const title = workbook.title || "Untitled";
  return (
    `[Context: User is viewing spreadsheet "${title}" (id: ${workbook.id}). Sheet: ${sheet.name}. ` +
    `You can analyze or chart this data with the analyze_data / create_chart_document tools using spreadsheet_id "${workbook.id}". ` +
    `Data preview:\n${lines.join("\n")}]\n\n`
  );
}
