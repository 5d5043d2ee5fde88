// The shape's style editor: a two-column grid of labelled controls, each
// change handed up as the changed fields.
import type { ReactNode } from "react";

import type { JsonObject } from "../../format/json";
import { keepInField } from "../usePayload";
import { colourInputValue, SHAPE_KINDS, type ShapeStyle } from "./geometry";

interface StyleEditorProps {
  style: ShapeStyle;
  onChange: (fields: JsonObject) => void;
  onDelete: () => void;
}

/** A number field stores what was typed; an empty (or unreadable) field stores 0. */
export function typedNumber(text: string): number {
  const n = Number(text);
  return text.trim() === "" || !Number.isFinite(n) ? 0 : n;
}

function Labelled({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="editor-shape__control">
      <span className="editor-shape__label">{label}</span>
      {children}
    </label>
  );
}

function NumberField({ label, value, min, max, step, onChange }: { label: string; value: number; min: number; max: number; step?: number; onChange: (n: number) => void }) {
  return (
    <Labelled label={label}>
      <input type="number" min={min} max={max} step={step} value={value} onChange={(e) => onChange(typedNumber(e.target.value))} {...keepInField} />
    </Labelled>
  );
}

export function ShapeStyleEditor({ style, onChange, onDelete }: StyleEditorProps) {
  const known = SHAPE_KINDS.some((k) => k.kind === style.kind);
  return (
    // Presses here work the controls; they must not start the frame's move.
    <div className="editor-shape__style" onMouseDown={(e) => e.stopPropagation()}>
      <Labelled label="Type">
        <select value={style.kind} onChange={(e) => onChange({ kind: e.target.value })} {...keepInField}>
          {SHAPE_KINDS.map(({ kind, label }) => (
            <option key={kind} value={kind}>
              {label}
            </option>
          ))}
          {/* A kind from elsewhere stays shown as stored until another is chosen. */}
          {!known && <option value={style.kind}>{style.kind}</option>}
        </select>
      </Labelled>
      <Labelled label="Fill">
        <input type="color" value={colourInputValue(style.fill)} onChange={(e) => onChange({ fill: e.target.value })} {...keepInField} />
      </Labelled>
      <Labelled label="Stroke">
        <input type="color" value={colourInputValue(style.stroke)} onChange={(e) => onChange({ stroke: e.target.value })} {...keepInField} />
      </Labelled>
      <NumberField label="Stroke width" value={style.strokeWidth} min={0} max={20} onChange={(n) => onChange({ strokeWidth: n })} />
      <NumberField label="Radius" value={style.cornerRadius} min={0} max={64} onChange={(n) => onChange({ cornerRadius: n })} />
      <NumberField label="Opacity" value={style.opacity} min={0} max={1} step={0.05} onChange={(n) => onChange({ opacity: n })} />
      <button type="button" className="editor-shape__delete" onClick={onDelete}>
        Delete shape
      </button>
    </div>
  );
}
