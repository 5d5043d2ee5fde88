// Formatting of the selected text element. Its buttons keep the focus
// where it was, so a text being edited stays in its text area.
import { AlignCenter, AlignLeft, AlignRight } from "lucide-react";

import type { JsonObject } from "../../format/json";
import type { CanvasElement } from "./model";
import { PopMenu } from "./PopMenu";

const FONTS = [
  { label: "Sans", value: "sans-serif" },
  { label: "Serif", value: "serif" },
  { label: "Mono", value: "monospace" },
];
const SIZES = [12, 14, 16, 18, 24, 32, 48, 64, 96];
const ALIGNS = [
  { value: "left", title: "Align left", Icon: AlignLeft },
  { value: "center", title: "Align center", Icon: AlignCenter },
  { value: "right", title: "Align right", Icon: AlignRight },
];
export const TEXT_COLORS = [
  { label: "Black", color: "#1a1a1a" },
  { label: "White", color: "#ffffff" },
  { label: "Orange", color: "#ff7a1a" },
  { label: "Red", color: "#ef4444" },
  { label: "Green", color: "#10b981" },
  { label: "Blue", color: "#3b82f6" },
  { label: "Purple", color: "#a855f7" },
];

const hold = (e: { preventDefault(): void }) => e.preventDefault();

export function TextFormatBar({ element, onFormat }: { element: CanvasElement; onFormat: (fields: JsonObject) => void }) {
  const bold = element.fontWeight === "700" || element.fontWeight === "bold";
  const italic = element.fontStyle === "italic";
  const align = typeof element.textAlign === "string" ? element.textAlign : "left";
  const color = typeof element.color === "string" ? element.color : "#1a1a1a";
  const family = typeof element.fontFamily === "string" ? element.fontFamily : "sans-serif";
  const size = typeof element.fontSize === "number" ? element.fontSize : 16;
  return (
    <div className="canvas-block__format" role="toolbar" aria-label="Text format">
      <select className="canvas-select" title="Font family" aria-label="Font family" value={family} onChange={(e) => onFormat({ fontFamily: e.target.value })}>
        {FONTS.some((f) => f.value === family) ? null : <option value={family}>{family}</option>}
        {FONTS.map((f) => (
          <option key={f.value} value={f.value}>
            {f.label}
          </option>
        ))}
      </select>
      <select className="canvas-select" title="Font size" aria-label="Font size" value={String(size)} onChange={(e) => onFormat({ fontSize: Number(e.target.value) })}>
        {SIZES.includes(size) ? null : <option value={String(size)}>{size}px</option>}
        {SIZES.map((s) => (
          <option key={s} value={String(s)}>
            {s}px
          </option>
        ))}
      </select>
      <button type="button" className="canvas-btn canvas-btn--bold" title="Bold" aria-label="Bold" aria-pressed={bold} onMouseDown={hold} onClick={() => onFormat({ fontWeight: bold ? "400" : "700" })}>
        B
      </button>
      <button type="button" className="canvas-btn canvas-btn--italic" title="Italic" aria-label="Italic" aria-pressed={italic} onMouseDown={hold} onClick={() => onFormat({ fontStyle: italic ? "normal" : "italic" })}>
        I
      </button>
      {ALIGNS.map((a) => (
        <button key={a.value} type="button" className="canvas-btn" title={a.title} aria-label={a.title} aria-pressed={align === a.value} onMouseDown={hold} onClick={() => onFormat({ textAlign: a.value })}>
          <a.Icon size={14} aria-hidden />
        </button>
      ))}
      <PopMenu
        title="Text color"
        keepFocus
        button={
          <>
            <span className="canvas-swatch" style={{ backgroundColor: color }} aria-hidden /> A
          </>
        }
        items={TEXT_COLORS.map((c) => ({
          key: c.color,
          label: (
            <>
              <span className="canvas-swatch" style={{ backgroundColor: c.color }} aria-hidden />
              {c.label}
            </>
          ),
          onChoose: () => onFormat({ color: c.color }),
        }))}
      />
    </div>
  );
}
