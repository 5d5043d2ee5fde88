// One selected block per window: a shared slot holds the
// selected block's "deselect". A press on a block selects it; a press
// anywhere else, or Escape, deselects it; Delete or Backspace removes it
// unless the keyboard is in a field, where the key keeps its meaning.
import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";

export interface BlockSelection {
  selected: boolean;
  /** Attach to the block's outermost element. */
  onMouseDown: (e: ReactMouseEvent) => void;
}

interface Holder {
  deselect: () => void;
}

let slot: Holder | null = null;

/**
 * Whether a key pressed with `el` focused belongs to a field. The editor's
 * own root is editable but is not a field: after a press on a block the
 * focus stays there, and Backspace then means "remove the block".
 */
export function isTextField(el: Element | null): boolean {
  if (!(el instanceof HTMLElement)) return false;
  if (el.tagName === "TEXTAREA") return true;
  if (el.tagName === "INPUT") {
    const type = (el as HTMLInputElement).type;
    return !["button", "checkbox", "color", "file", "image", "radio", "range", "reset", "submit"].includes(type);
  }
  if (!el.isContentEditable) return false;
  return el.getAttribute("data-lexical-editor") !== "true";
}

export function useBlockSelection(onDelete?: () => void): BlockSelection {
  const [selected, setSelected] = useState(false);
  const element = useRef<HTMLElement | null>(null);
  const remove = useRef(onDelete);
  remove.current = onDelete;
  const holder = useRef<Holder>({ deselect: () => {} });
  holder.current.deselect = () => setSelected(false);

  const onMouseDown = useCallback((e: ReactMouseEvent) => {
    e.stopPropagation();
    element.current = e.currentTarget as HTMLElement;
    const self = holder.current;
    if (slot !== null && slot !== self) slot.deselect();
    slot = self;
    setSelected(true);
  }, []);

  useEffect(() => {
    if (!selected) return;
    const self = holder.current;
    const clear = () => {
      setSelected(false);
      if (slot === self) slot = null;
    };
    // Capture: a press that another block stops still deselects this one.
    const press = (e: MouseEvent) => {
      if (element.current && e.target instanceof Node && element.current.contains(e.target)) return;
      clear();
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        clear();
        return;
      }
      if (e.key !== "Delete" && e.key !== "Backspace") return;
      const focus = e.target instanceof Element ? e.target : document.activeElement;
      if (isTextField(focus) || isTextField(document.activeElement)) return;
      const del = remove.current;
      if (!del) return;
      e.preventDefault();
      e.stopPropagation();
      clear();
      del();
    };
    window.addEventListener("mousedown", press, true);
    window.addEventListener("keydown", key, true);
    return () => {
      window.removeEventListener("mousedown", press, true);
      window.removeEventListener("keydown", key, true);
    };
  }, [selected]);

  useEffect(() => {
    const self = holder.current;
    return () => {
      if (slot === self) slot = null;
    };
  }, []);

  return { selected, onMouseDown };
}
