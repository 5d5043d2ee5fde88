// The spreadsheet engine shared by the Tables page, the editor's table
// block and the chart tools: workbook model, formula engine, sheet operations.
export * from "./address";
export * from "./model";
export { normaliseRecord, loadWorkbooks, type SpreadsheetRecord, type GetSpreadsheets } from "./records";
export { WorkbookSaveQueue, type SaveState, type SaveQueueOptions, type SpreadsheetCommands } from "./save-queue";
export * from "./formula";
export * from "./ops";
