// The spreadsheet engine shared by the Tables page, the editor's table
// block and the chart tools: workbook model, formula engine, sheet operations.
export * from "./address";
export * from "./model";
export {
  normaliseRecord,
  loadWorkbooks,
  readRecords,
  type SpreadsheetRecord,
  type GetSpreadsheets,
  type UnreadableRecord,
  type WorkbookList,
} from "./records";
export * from "./formula";
export * from "./ops";
