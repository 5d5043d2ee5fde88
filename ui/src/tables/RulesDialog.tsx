// Conditional-format rules and data validation of the shown sheet, edited
// as copies and written back only on Save.
import { useState } from "react";

import { Modal } from "../components/Modal";
import { newId, type ConditionalFormatRule, type Sheet, type ValidationRule } from "../engines/sheets";
import { newRule, validationRows, validationsFromRows, type ValidationRow } from "./model";

const OPERATORS = [">", ">=", "<", "<=", "=", "!=", "contains", "notContains", "between"];
const TYPES: [ValidationRule["type"], string][] = [
  ["list", "List"],
  ["number", "Number"],
  ["whole", "Whole number"],
  ["text", "Text"],
  ["date", "Date"],
];

export interface RulesDialogProps {
  sheet: Sheet;
  defaultRange: string;
  onSave(rules: ConditionalFormatRule[], validations: Record<string, ValidationRule>): void;
  onClose(): void;
}

export function RulesDialog({ sheet, defaultRange, onSave, onClose }: RulesDialogProps) {
  const [rules, setRules] = useState<ConditionalFormatRule[]>(() => (sheet.conditionalFormats ?? []).map((r) => ({ ...r })));
  const [rows, setRows] = useState<ValidationRow[]>(() => validationRows(sheet));
  const [error, setError] = useState<string | null>(null);
  const save = () => {
    const result = validationsFromRows(rows);
    if (result.ok) onSave(rules, result.validations);
    else setError(result.error);
  };
  const setRule = (i: number, patch: Partial<ConditionalFormatRule>) => setRules(rules.map((r, j) => (j === i ? { ...r, ...patch } : r)));
  const setRow = (i: number, patch: Partial<ValidationRow>) => setRows(rows.map((r, j) => (j === i ? { ...r, ...patch } : r)));
  return (
    <Modal open title="Format rules & validation" onOpenChange={(open) => !open && onClose()}>
      <div className="tables-rules">
        <h3>Conditional formatting</h3>
        {rules.map((rule, i) => (
          <div className="tables-rules__row" key={rule.id}>
            <input className="ds-input" placeholder="A1:B10" aria-label="Rule range" value={rule.range} onChange={(e) => setRule(i, { range: e.target.value })} />
            <select className="ds-input" aria-label="Condition" value={rule.operator} onChange={(e) => setRule(i, { operator: e.target.value })}>
              {OPERATORS.map((o) => (
                <option key={o} value={o}>
                  {o}
                </option>
              ))}
            </select>
            <input className="ds-input" placeholder="value" aria-label="Value" value={rule.value} onChange={(e) => setRule(i, { value: e.target.value })} />
            {rule.operator === "between" && (
              <input className="ds-input" placeholder="and" aria-label="Second value" value={rule.value2 ?? ""} onChange={(e) => setRule(i, { value2: e.target.value })} />
            )}
            <input type="color" title="Fill" aria-label="Fill colour" value={rule.fill || "#fef08a"} onChange={(e) => setRule(i, { fill: e.target.value })} />
            <input type="color" title="Text" aria-label="Text colour" value={rule.textColor || "#000000"} onChange={(e) => setRule(i, { textColor: e.target.value })} />
            <label>
              <input type="checkbox" checked={Boolean(rule.bold)} onChange={(e) => setRule(i, { bold: e.target.checked })} /> B
            </label>
            <button type="button" className="ds-btn ds-btn--sm ds-btn--ghost" aria-label="Remove rule" onClick={() => setRules(rules.filter((_, j) => j !== i))}>
              ✕
            </button>
          </div>
        ))}
        <button type="button" className="ds-btn ds-btn--sm" onClick={() => setRules([...rules, newRule(newId(), defaultRange)])}>
          + Add rule
        </button>
        <h3>Data validation</h3>
        {rows.map((row, i) => (
          <div className="tables-rules__row" key={i}>
            <input className="ds-input" placeholder="A1:A10" aria-label="Validation range" value={row.range} onChange={(e) => setRow(i, { range: e.target.value })} />
            <select className="ds-input" aria-label="Allowed" value={row.type} onChange={(e) => setRow(i, { type: e.target.value as ValidationRule["type"] })}>
              {TYPES.map(([v, label]) => (
                <option key={v} value={v}>
                  {label}
                </option>
              ))}
            </select>
            {row.type === "list" ? (
              <input className="ds-input" placeholder="a, b, c" aria-label="List items" value={row.list} onChange={(e) => setRow(i, { list: e.target.value })} />
            ) : (
              <>
                <input className="ds-input" placeholder="min" aria-label="Minimum" value={row.min} onChange={(e) => setRow(i, { min: e.target.value })} />
                <input className="ds-input" placeholder="max" aria-label="Maximum" value={row.max} onChange={(e) => setRow(i, { max: e.target.value })} />
              </>
            )}
            <button type="button" className="ds-btn ds-btn--sm ds-btn--ghost" aria-label="Remove validation" onClick={() => setRows(rows.filter((_, j) => j !== i))}>
              ✕
            </button>
          </div>
        ))}
        <button
          type="button"
          className="ds-btn ds-btn--sm"
          onClick={() => setRows([...rows, { range: defaultRange, type: "list", list: "", min: "", max: "" }])}
        >
          + Add validation
        </button>
        {error && (
          <p className="tables-rules__error" role="alert">
            {error}
          </p>
        )}
        <div className="tables-rules__actions">
          <button type="button" className="ds-btn ds-btn--primary" onClick={save}>
            Save
          </button>
        </div>
      </div>
    </Modal>
  );
}
