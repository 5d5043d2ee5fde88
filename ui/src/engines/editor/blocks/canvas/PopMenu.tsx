// A small menu that opens under its button inside the block, so choosing
// from it is a press within the canvas and keeps the canvas's selection.
import { useEffect, useRef, useState, type ReactNode } from "react";

export interface PopMenuItem {
  key: string;
  label: ReactNode;
  onChoose: () => void;
}

export interface PopMenuProps {
  title: string;
  button: ReactNode;
  items: PopMenuItem[];
  /** Keeps the focus where it was (a text being formatted). */
  keepFocus?: boolean;
}

export function PopMenu({ title, button, items, keepFocus }: PopMenuProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLSpanElement>(null);

  useEffect(() => {
    if (!open) return;
    const press = (e: MouseEvent) => {
      if (!(e.target instanceof Node) || !root.current?.contains(e.target)) setOpen(false);
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(false);
    };
    window.addEventListener("mousedown", press, true);
    window.addEventListener("keydown", key, true);
    return () => {
      window.removeEventListener("mousedown", press, true);
      window.removeEventListener("keydown", key, true);
    };
  }, [open]);

  const hold = keepFocus ? (e: { preventDefault(): void }) => e.preventDefault() : undefined;
  return (
    <span ref={root} className="canvas-menu">
      <button type="button" className="canvas-btn" title={title} aria-label={title} aria-haspopup="menu" aria-expanded={open} onMouseDown={hold} onClick={() => setOpen(!open)}>
        {button}
      </button>
      {open ? (
        <span role="menu" aria-label={title} className="canvas-menu__list">
          {items.map((item) => (
            <button
              key={item.key}
              type="button"
              role="menuitem"
              className="canvas-menu__item"
              onMouseDown={hold}
              onClick={() => {
                setOpen(false);
                item.onChoose();
              }}
            >
              {item.label}
            </button>
          ))}
        </span>
      ) : null}
    </span>
  );
}
