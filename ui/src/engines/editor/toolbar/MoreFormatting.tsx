// The "More formatting" popup of the floating toolbar: inline code, sub-
// and superscript, text and highlight colour, font family and size,
// indent, and clearing the formatting.
import type { LexicalEditor } from "lexical";
import { RemoveFormatting } from "lucide-react";
import { useEffect, useRef } from "react";

import { ColorPicker } from "./ColorPicker";
import { FONT_FAMILIES, FONT_SIZES, fontSizeChoice, HIGHLIGHT_SWATCHES, TEXT_SWATCHES } from "./formatChoices";
import { MarkButton } from "./MarkButton";
import {
  clearFormatting,
  indent,
  setBackground,
  setColor,
  setFontFamily,
  setFontSize,
  type SelectionFormatState,
} from "./selectionFormat";

export interface MoreFormattingProps {
  editor: LexicalEditor;
  format: SelectionFormatState;
  id: string;
  /** Focus the first control (opened from the keyboard). */
  focusFirst: boolean;
}

const keepFocus = (event: React.MouseEvent) => event.preventDefault();

export function MoreFormatting({ editor, format, id, focusFirst }: MoreFormattingProps) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (focusFirst) box.current?.querySelector<HTMLElement>("button, select")?.focus();
  }, [focusFirst]);
  const size = fontSizeChoice(format.fontSize);
  const family = format.fontFamily;
  const knownFamily = FONT_FAMILIES.some(([, value]) => value === family);
  return (
    <div ref={box} id={id} className="lumrae-more-format" role="group" aria-label="More formatting">
      <div className="lumrae-more-format__row">
        <MarkButton editor={editor} mark="code" active={format.marks.code} />
        <MarkButton editor={editor} mark="subscript" active={format.marks.subscript} />
        <MarkButton editor={editor} mark="superscript" active={format.marks.superscript} />
        <span className="lumrae-toolbar__rule" aria-hidden />
        <ColorPicker title="Text color" value={format.color} swatches={TEXT_SWATCHES} onPick={(c) => setColor(editor, c)} />
        <ColorPicker title="Highlight" value={format.background} swatches={HIGHLIGHT_SWATCHES} onPick={(c) => setBackground(editor, c)} />
      </div>
      <div className="lumrae-more-format__row">
        <select className="lumrae-toolselect" title="Font family" aria-label="Font family" value={family} onChange={(e) => setFontFamily(editor, e.target.value || null)}>
          {FONT_FAMILIES.map(([label, value]) => (
            <option key={label} value={value}>
              {label}
            </option>
          ))}
          {!knownFamily ? <option value={family}>{family}</option> : null}
        </select>
        <select
          className="lumrae-toolselect lumrae-toolselect--size"
          title="Font size"
          aria-label="Font size"
          value={size}
          onChange={(e) => setFontSize(editor, e.target.value === "" ? null : `${e.target.value}px`)}
        >
          <option value="">—</option>
          {FONT_SIZES.map((n) => (
            <option key={n} value={String(n)}>
              {n}
            </option>
          ))}
          {size !== "" && !FONT_SIZES.includes(Number(size)) ? <option value={size}>{size}</option> : null}
        </select>
      </div>
      <div className="lumrae-more-format__row">
        <button
          type="button"
          className={format.indent === 0 ? "lumrae-toolicon disabled" : "lumrae-toolicon"}
          title="Decrease indent"
          aria-label="Decrease indent"
          disabled={format.indent === 0}
          onMouseDown={keepFocus}
          onClick={() => indent(editor, -1)}
        >
          ⇤
        </button>
        <button type="button" className="lumrae-toolicon" title="Increase indent" aria-label="Increase indent" onMouseDown={keepFocus} onClick={() => indent(editor, 1)}>
          ⇥
        </button>
        <span className="lumrae-toolbar__rule" aria-hidden />
        <button type="button" className="lumrae-toolicon lumrae-toolicon--text" onMouseDown={keepFocus} onClick={() => clearFormatting(editor)}>
          <RemoveFormatting size={16} aria-hidden />
          Clear formatting
        </button>
      </div>
    </div>
  );
}
