import { useEffect, useRef } from "react";
import { createPortal } from "react-dom";
import type { GridMenuAction } from "../actions";

export type GridMenuState = { x: number; y: number; items: [string, GridMenuAction][] };

// The context menu sits on the page, not inside the grid, so it is a menu of
// its own to assistive technology. It takes focus, walks with the arrows, and
// closes on Escape (focus back to the grid), a press outside, or the pointer
// leaving it.
export function GridMenu({ menu, onChoose, onClose }: { menu: GridMenuState; onChoose(a: GridMenuAction): void; onClose(refocus: boolean): void }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    ref.current?.querySelector<HTMLButtonElement>("button")?.focus();
    const outside = (e: PointerEvent) => {
      if (!ref.current?.contains(e.target as Node)) onClose(false);
    };
    document.addEventListener("pointerdown", outside, true);
    return () => document.removeEventListener("pointerdown", outside, true);
  }, [menu, onClose]);
  const onKeyDown = (e: React.KeyboardEvent) => {
    // The menu is drawn through a portal, so its keys would still bubble to the grid.
    e.stopPropagation();
    if (e.key === "Escape" || e.key === "Tab") {
      e.preventDefault();
      onClose(true);
      return;
    }
    if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
    e.preventDefault();
    const items = [...(ref.current?.querySelectorAll<HTMLButtonElement>("button") ?? [])];
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    const next = (at + (e.key === "ArrowDown" ? 1 : items.length - 1)) % items.length;
    items[next]?.focus();
  };
  return createPortal(
    <div
      ref={ref}
      className="tg-menu"
      role="menu"
      aria-label="Sheet actions"
      style={{ left: menu.x, top: menu.y }}
      onMouseLeave={() => onClose(false)}
      onKeyDown={onKeyDown}
      onClick={(e) => e.stopPropagation()}
      onContextMenu={(e) => e.stopPropagation()}
    >
      {menu.items.map(([label, action]) => (
        <button key={label} type="button" role="menuitem" tabIndex={-1} className="tg-menu__item" onClick={() => onChoose(action)}>
          {label}
        </button>
      ))}
    </div>,
    document.body,
  );
}
