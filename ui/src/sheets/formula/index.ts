export { evaluateCell, computeSheet, computeValues, evaluateFormula, type ComputedCell } from "./engine";
export { parseRange, expandRange, splitSheetRef, type CellRange } from "./references";
export { splitArguments } from "./scan";
export { matchesCriterion } from "./criteria";
export { FUNCTION_NAMES } from "./functions";
export * from "./values";
