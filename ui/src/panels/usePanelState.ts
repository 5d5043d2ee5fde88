// Opening and closing shared by the floating panels: an entering class
// for two frames, then the ease into place; an exiting class for 200 ms
// before the panel stops drawing. Keyboard: once open, focus moves into
// the panel (its `data-autofocus` element, else the panel itself); Escape
// inside it closes it, and closing hands focus back to what opened it.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from "react";

import { startListening, stopListening } from "./earlyOpenings";

export const PANEL_EXIT_MS = 200;

export type PanelPhase = "entering" | "open" | "exiting";

export function usePanelState(openEvent: string, onOpen?: () => void) {
  const [open, setOpen] = useState(false);
  const [phase, setPhase] = useState<PanelPhase>("open");
  const frames = useRef<number[]>([]);
  const exitTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const onOpenRef = useRef(onOpen);
  onOpenRef.current = onOpen;
  const panelRef = useRef<HTMLElement>(null);
  const opener = useRef<HTMLElement | null>(null);
  const focusPending = useRef(false);

  const clearPending = () => {
    for (const f of frames.current) cancelAnimationFrame(f);
    frames.current = [];
    clearTimeout(exitTimer.current);
  };

  const show = useCallback(() => {
    const active = document.activeElement;
    // Asked again from inside the panel: the first opener stays.
    if (!panelRef.current?.contains(active)) {
      opener.current = active instanceof HTMLElement && active !== document.body ? active : null;
    }
    focusPending.current = true;
    clearPending();
    setOpen(true);
    setPhase("entering");
    onOpenRef.current?.();
    const first = requestAnimationFrame(() => {
      const second = requestAnimationFrame(() => setPhase("open"));
      frames.current.push(second);
    });
    frames.current.push(first);
  }, []);

  const close = useCallback(() => {
    const panel = panelRef.current;
    const back = opener.current;
    opener.current = null;
    focusPending.current = false;
    // Only when focus is still ours to give: a click elsewhere has already moved it on.
    const active = document.activeElement;
    if (back?.isConnected && (!panel || !active || active === document.body || panel.contains(active))) back.focus();
    clearPending();
    setPhase("exiting");
    exitTimer.current = setTimeout(() => {
      setOpen(false);
      setPhase("open");
    }, PANEL_EXIT_MS);
  }, []);

  useEffect(() => {
    window.addEventListener(openEvent, show);
    // Openings asked for while the panel's code loaded are carried out
    // after this mount has settled (a development double mount included).
    let early = startListening(openEvent);
    const replay = early > 0 ? setTimeout(() => {
      for (; early > 0; early--) show();
    }) : undefined;
    return () => {
      window.removeEventListener(openEvent, show);
      clearTimeout(replay);
      stopListening(openEvent, early);
      clearPending();
    };
  }, [openEvent, show]);

  useEffect(() => {
    if (!open || phase !== "open" || !focusPending.current) return;
    focusPending.current = false;
    const panel = panelRef.current;
    if (!panel || panel.contains(document.activeElement)) return;
    (panel.querySelector<HTMLElement>("[data-autofocus]") ?? panel).focus();
  }, [open, phase]);

  // For the panel's outer element; a menu opened from the panel lives in a
  // portal outside it and handles its own Escape.
  const onKeyDown = useCallback(
    (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented || !panelRef.current?.contains(e.target as Node)) return;
      e.preventDefault();
      e.stopPropagation();
      close();
    },
    [close],
  );

  return { open, phase, close, animating: phase !== "open", panelRef, onKeyDown };
}

export function panelClass(base: string, phase: PanelPhase): string {
  return phase === "open" ? base : `${base} ${base}--${phase}`;
}
