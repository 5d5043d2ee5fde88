// Format controls for the selection. Buttons keep the focus where it is,
// so a cell editor stays open while formatting.
import {
  AlignCenter,
  AlignLeft,
  AlignRight,
  AlignVerticalJustifyCenter,
  AlignVerticalJustifyEnd,
  AlignVerticalJustifyStart,
  Grid2x2,
  WrapText,
} from "lucide-react";
import { useState, type ReactNode } from "react";

import type { FormatControl, ToolbarState } from "./model";

const NUMBER_FORMATS: [ToolbarState["numberFormat"], string, string][] = [
  ["general", "General", "123"],
  ["number", "Number (.00)", "#.##0"],
  ["currency", "Currency (¤)", "¤"],
  ["percent", "Percent (%)", "%"],
  ["date", "Date", "1/1"],
];

// `label` names a button whose face is text of its own (it must hold that text).
function Tool({ title, label, active, onClick, children }: { title: string; label?: string; active?: boolean; onClick(): void; children: ReactNode }) {
  return (
    <button
      type="button"
      title={title}
      aria-label={label ?? title}
      aria-pressed={active}
      className={`tables-tool${active ? " tables-tool--active" : ""}`}
      onMouseDown={(e) => e.preventDefault()}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function FormatToolbar({ state, onControl }: { state: ToolbarState; onControl(control: FormatControl): void }) {
  const [menu, setMenu] = useState(false);
  const current = NUMBER_FORMATS.find(([v]) => v === state.numberFormat) ?? NUMBER_FORMATS[0];
  return (
    <div className="tables-format" role="toolbar" aria-label="Format">
      <Tool title="Bold" active={state.bold} onClick={() => onControl("bold")}>
        <b>B</b>
      </Tool>
      <Tool title="Italic" active={state.italic} onClick={() => onControl("italic")}>
        <i>I</i>
      </Tool>
      <Tool title="Strikethrough" active={state.strike} onClick={() => onControl("strike")}>
        <s>S</s>
      </Tool>
      <span className="tables-format__sep" />
      <Tool title="Align Left" active={state.align === "left"} onClick={() => onControl({ align: "left" })}>
        <AlignLeft size={14} />
      </Tool>
      <Tool title="Align Center" active={state.align === "center"} onClick={() => onControl({ align: "center" })}>
        <AlignCenter size={14} />
      </Tool>
      <Tool title="Align Right" active={state.align === "right"} onClick={() => onControl({ align: "right" })}>
        <AlignRight size={14} />
      </Tool>
      <Tool title="Align Top" active={state.valign === "top"} onClick={() => onControl({ valign: "top" })}>
        <AlignVerticalJustifyStart size={14} />
      </Tool>
      <Tool title="Align Middle" active={state.valign === "middle"} onClick={() => onControl({ valign: "middle" })}>
        <AlignVerticalJustifyCenter size={14} />
      </Tool>
      <Tool title="Align Bottom" active={state.valign === "bottom"} onClick={() => onControl({ valign: "bottom" })}>
        <AlignVerticalJustifyEnd size={14} />
      </Tool>
      <span className="tables-format__sep" />
      <Tool title="Wrap text" active={state.wrap} onClick={() => onControl("wrap")}>
        <WrapText size={14} />
      </Tool>
      <Tool title="Borders" active={state.border} onClick={() => onControl("border")}>
        <Grid2x2 size={14} />
      </Tool>
      <Tool title="Decrease font size" onClick={() => onControl("fontDown")}>
        <span style={{ fontSize: 10 }}>A</span>
      </Tool>
      <span className="tables-format__size">{state.fontSize}</span>
      <Tool title="Increase font size" onClick={() => onControl("fontUp")}>
        <span style={{ fontSize: 15 }}>A</span>
      </Tool>
      <input
        type="color"
        className="tables-format__color"
        title="Fill color"
        aria-label="Fill color"
        value={state.fill || "#ffffff"}
        onMouseDown={(e) => e.stopPropagation()}
        onChange={(e) => onControl({ fill: e.target.value })}
      />
      <div
        className="tables-format__menu"
        onKeyDown={(e) => {
          if (e.key !== "Escape" || !menu) return;
          setMenu(false);
          (e.currentTarget.querySelector(".tables-tool") as HTMLElement | null)?.focus();
        }}
      >
        <Tool title="Number format" label={`Number format ${current[2]}`} onClick={() => setMenu(!menu)}>
          {current[2]}
        </Tool>
        {menu && (
          <div className="tg-menu tg-menu--below" role="menu" onMouseLeave={() => setMenu(false)}>
            {NUMBER_FORMATS.map(([value, label]) => (
              <button
                key={value}
                type="button"
                role="menuitem"
                className="tg-menu__item"
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => {
                  setMenu(false);
                  onControl({ numberFormat: value });
                }}
              >
                {label}
              </button>
            ))}
          </div>
        )}
      </div>
    </div>
  );
}
