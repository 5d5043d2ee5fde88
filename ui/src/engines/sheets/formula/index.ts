export { evaluateCell, computeSheet, computeValues, evaluateFormula, type ComputedCell } from "./engine";
export { WorkbookCalculation, type CellChange, type CellEdit, type ChangedKeys } from "./recalculation";
export { parseRange, parseSheetRange, expandRange, splitSheetRef, type CellRange, type SheetRange } from "./references";
export { splitArguments } from "./scan";
export { matchesCriterion } from "./criteria";
export { FUNCTION_NAMES } from "./functions";
export * from "./values";
