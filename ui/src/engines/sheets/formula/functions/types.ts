import type { Scope } from "../scope";

/** A spreadsheet function: the split argument texts and the scope they are read in → value. */
export type FormulaFunction = (args: string[], scope: Scope) => string;

export type FunctionTable = Record<string, FormulaFunction>;
