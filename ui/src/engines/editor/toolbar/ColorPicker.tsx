// A colour chooser: a chip with "▾" opens swatches (seven to a row) and the
// native colour field. "transparent" (titled "None") removes the colour.
// The popup closes on a press outside it, on Escape, and after a swatch.
import { useEffect, useId, useRef, useState } from "react";

import { colourFieldValue } from "./formatChoices";
import { useDismiss } from "./useDismiss";

export interface ColorPickerProps {
  title: string;
  value: string;
  swatches: readonly string[];
  /** null removes the colour. */
  onPick: (colour: string | null) => void;
}

export function ColorPicker({ title, value, swatches, onPick }: ColorPickerProps) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLSpanElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const popupId = useId();
  useDismiss(box, open, () => setOpen(false), () => trigger.current?.focus());
  // Opened from the keyboard, the first swatch takes the focus.
  const fromKeyboard = useRef(false);
  useEffect(() => {
    if (open && fromKeyboard.current) box.current?.querySelector<HTMLButtonElement>(".lumrae-swatch")?.focus();
  }, [open]);

  return (
    <span ref={box} className="lumrae-colour">
      <button
        ref={trigger}
        type="button"
        className="lumrae-toolicon lumrae-colour__button"
        title={title}
        aria-label={title}
        aria-haspopup="true"
        aria-expanded={open}
        aria-controls={open ? popupId : undefined}
        onMouseDown={(event) => {
          event.preventDefault();
          fromKeyboard.current = false;
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter" || event.key === " ") fromKeyboard.current = true;
        }}
        onClick={() => setOpen(!open)}
      >
        <span className="lumrae-colour__chip" style={value ? { background: value } : undefined} data-none={!value || undefined} aria-hidden />
        <span aria-hidden>▾</span>
      </button>
      {open ? (
        <span id={popupId} className="lumrae-colour__popup" role="group" aria-label={title}>
          <span className="lumrae-colour__grid">
            {swatches.map((swatch) => (
              <button
                key={swatch}
                type="button"
                className="lumrae-swatch"
                title={swatch === "transparent" ? "None" : swatch}
                aria-label={swatch === "transparent" ? "None" : swatch}
                aria-pressed={value.toLowerCase() === swatch}
                style={{ background: swatch === "transparent" ? undefined : swatch }}
                data-none={swatch === "transparent" || undefined}
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => {
                  onPick(swatch === "transparent" ? null : swatch);
                  setOpen(false);
                }}
              />
            ))}
          </span>
          <input
            type="color"
            className="lumrae-colour__field"
            aria-label={`${title}: any colour`}
            value={colourFieldValue(value, swatches)}
            onChange={(event) => onPick(event.target.value)}
          />
        </span>
      ) : null}
    </span>
  );
}
