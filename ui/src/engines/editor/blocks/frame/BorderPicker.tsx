// The three border presets and a custom colour swatch.
import { useState } from "react";

import { BORDER_PRESETS, customBorder, matchingPreset, presetTitle, type BlockBorder } from "./placement";

export interface BorderPickerProps {
  border: BlockBorder | null;
  onChange: (border: BlockBorder | null) => void;
  /** Light text and borders, for a dark toolbar. */
  dark?: boolean;
}

const HEX = /^#[0-9a-f]{6}$/i;

export function BorderPicker({ border, onChange, dark = false }: BorderPickerProps) {
  const [focused, setFocused] = useState(false);
  const current = matchingPreset(border);
  const color = border?.color ?? "#C98A00";
  const filled = focused || current === null;
  return (
    <span
      className={`block-border-picker${dark ? " block-border-picker--dark" : ""}`}
      onMouseDown={(e) => e.stopPropagation()}
    >
      {BORDER_PRESETS.map((preset) => (
        <button
          key={preset.label}
          type="button"
          className="block-toolbar__button"
          aria-pressed={current === preset.label}
          title={presetTitle(preset.label, preset.border)}
          onClick={() => onChange(preset.border.width > 0 ? { ...preset.border } : null)}
        >
          {preset.label}
        </button>
      ))}
      <label
        className="block-border-picker__swatch"
        title="Custom border color"
        data-filled={filled}
        style={filled ? { background: color } : undefined}
      >
        {filled ? null : <span aria-hidden>🎨</span>}
        <input
          type="color"
          aria-label="Custom border color"
          // A colour input takes only lower-case #rrggbb.
          value={HEX.test(color) ? color.toLowerCase() : "#c98a00"}
          onFocus={() => setFocused(true)}
          onBlur={() => setFocused(false)}
          onChange={(e) => onChange(customBorder(e.target.value))}
        />
      </label>
    </span>
  );
}
