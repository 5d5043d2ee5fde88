import { cellKey, expandRange, parseRange, readNumber, type ConditionalFormatRule, type Sheet, type ValidationRule } from "../../engines/sheets";

export interface ValidationRow {
  range: string;
  type: ValidationRule["type"];
  list: string;
  min: string;
  max: string;
}

// A validation over a whole column would write a million entries into the workbook.
export const MAX_RULE_CELLS = 100000;

export function validationRows(sheet: Sheet): ValidationRow[] {
  return Object.entries(sheet.dataValidations ?? {}).map(([range, rule]) => ({
    range,
    type: rule.type,
    list: (rule.list ?? []).join(", "),
    min: rule.min === undefined ? "" : String(rule.min),
    max: rule.max === undefined ? "" : String(rule.max),
  }));
}

export type ValidationsResult = { ok: true; validations: Record<string, ValidationRule> } | { ok: false; error: string };

const count = (n: number) => n.toLocaleString("en-US");

/** A bound typed into a rule: absent when empty, a number, or a refusal naming the field. */
function ruleBound(text: string, label: string, range: string): { value?: number } | { error: string } {
  const t = text.trim();
  if (t === "") return {};
  const n = readNumber(t);
  if (n === null || !Number.isFinite(n)) return { error: `${label} "${t}" for ${range} is not a number.` };
  return { value: n };
}

/**
 * The dialog's validation rows as stored: a range becomes one entry per
 * cell; later rows win. A row the sheet cannot hold as typed is refused
 * with a message, so nothing typed is dropped without a word.
 */
export function validationsFromRows(rows: readonly ValidationRow[]): ValidationsResult {
  const out: Record<string, ValidationRule> = {};
  let stored = 0;
  for (const row of rows) {
    const key = row.range.trim().toUpperCase();
    if (key === "") continue;
    const rule: ValidationRule = { type: row.type };
    if (row.type === "list") {
      rule.list = row.list
        .split(",")
        .map((s) => s.trim())
        .filter((s) => s !== "");
    } else {
      const min = ruleBound(row.min, "Minimum", key);
      const max = ruleBound(row.max, "Maximum", key);
      if ("error" in min) return { ok: false, error: min.error };
      if ("error" in max) return { ok: false, error: max.error };
      if (min.value !== undefined) rule.min = min.value;
      if (max.value !== undefined) rule.max = max.value;
    }
    const range = parseRange(key);
    let keys: string[] = [key];
    if (range) {
      const size = (Math.abs(range.end.col - range.start.col) + 1) * (Math.abs(range.end.row - range.start.row) + 1);
      if (size > MAX_RULE_CELLS) {
        return { ok: false, error: `${key} holds ${count(size)} cells; a validation can cover at most ${count(MAX_RULE_CELLS)}.` };
      }
      keys = expandRange(range).map(cellKey);
    }
    stored += keys.length;
    if (stored > MAX_RULE_CELLS) return { ok: false, error: `Validations can cover at most ${count(MAX_RULE_CELLS)} cells in all.` };
    for (const k of keys) out[k] = rule.list ? { ...rule, list: [...rule.list] } : { ...rule };
  }
  return { ok: true, validations: out };
}

export function newRule(id: string, range: string): ConditionalFormatRule {
  return { id, range, operator: ">", value: "0", fill: "#fef08a" };
}
