// Conditional-format rules and validation lookup.
import { cellKey, parseCellKey, type CellRef } from "../address";
import { expandRange, parseRange } from "../formula/references";
import { readNumber } from "../formula/values";
import type { ConditionalFormatRule, Sheet, ValidationRule } from "../model";

export interface RuleStyle {
  fill?: string;
  textColor?: string;
  bold?: boolean;
}

/** Whether a computed value meets a rule's operator. */
export function matchesRule(value: string, rule: Pick<ConditionalFormatRule, "operator" | "value" | "value2">): boolean {
  const v = value !== "" ? readNumber(value) : null;
  const bound = rule.value === "" ? 0 : (readNumber(rule.value) ?? NaN);
  const bound2 = rule.value2 !== undefined ? (readNumber(rule.value2) ?? NaN) : NaN;
  switch (rule.operator) {
    case ">":
      return v !== null && v > bound;
    case ">=":
      return v !== null && v >= bound;
    case "<":
      return v !== null && v < bound;
    case "<=":
      return v !== null && v <= bound;
    case "between":
      return v !== null && v >= Math.min(bound, bound2) && v <= Math.max(bound, bound2);
    case "=":
      return value === rule.value;
    case "!=":
      return value !== rule.value;
    case "contains":
      return value.toLowerCase().includes(rule.value.toLowerCase());
    case "notContains":
      return !value.toLowerCase().includes(rule.value.toLowerCase());
    default:
      return false;
  }
}

function ruleCells(range: string): CellRef[] | null {
  const r = parseRange(range);
  if (r) return expandRange(r);
  const single = parseCellKey(range.trim());
  return single ? [single] : null;
}

/** cell key → the style the sheet's rules give it; later rules win per property. */
export function computeConditionalFormats(sheet: Sheet, values: Record<string, string>): Record<string, RuleStyle> {
  const out: Record<string, RuleStyle> = {};
  for (const rule of sheet.conditionalFormats ?? []) {
    const cells = ruleCells(rule.range);
    if (!cells) continue;
    const style: RuleStyle = {};
    if (rule.fill) style.fill = rule.fill;
    if (rule.textColor) style.textColor = rule.textColor;
    if (rule.bold === true) style.bold = true;
    for (const ref of cells) {
      const key = cellKey(ref);
      if (matchesRule(values[key] ?? "", rule)) out[key] = { ...out[key], ...style };
    }
  }
  return out;
}

export function getValidation(sheet: Sheet, ref: CellRef): ValidationRule | null {
  return sheet.dataValidations?.[cellKey(ref)] ?? null;
}
