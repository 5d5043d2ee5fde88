export { insertRow, deleteRow, insertColumn, deleteColumn, changeLinesInWorkbook } from "./structure";
export { shiftFormula, moveFormula, type LineChange, type Axis } from "./shift";
export { mergeAnchor, mergeCells, unmergeCells } from "./merges";
export { fillSeries } from "./fill";
export { sortSheet, type SortDirection } from "./sort";
export { extractTable, tableOfValues, rowsToRecords, type ExtractedTable, type TableValue } from "./table";
export { computeConditionalFormats, matchesRule, getValidation, type RuleStyle } from "./rules";
export { usedRange, type UsedRange } from "./used";
