// Opening and closing shared by the floating panels: an entering class
// for two frames, then the ease into place; an exiting class for 200 ms
// before the panel stops drawing.
import { useCallback, useEffect, useRef, useState } from "react";

export const PANEL_EXIT_MS = 200;

export type PanelPhase = "entering" | "open" | "exiting";

export function usePanelState(openEvent: string, onOpen?: () => void) {
  const [open, setOpen] = useState(false);
  const [phase, setPhase] = useState<PanelPhase>("open");
  const frames = useRef<number[]>([]);
  const exitTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const onOpenRef = useRef(onOpen);
  onOpenRef.current = onOpen;

  const clearPending = () => {
    for (const f of frames.current) cancelAnimationFrame(f);
    frames.current = [];
    clearTimeout(exitTimer.current);
  };

  const show = useCallback(() => {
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
    clearPending();
    setPhase("exiting");
    exitTimer.current = setTimeout(() => {
      setOpen(false);
      setPhase("open");
    }, PANEL_EXIT_MS);
  }, []);

  useEffect(() => {
    window.addEventListener(openEvent, show);
    return () => {
      window.removeEventListener(openEvent, show);
      clearPending();
    };
  }, [openEvent, show]);

  return { open, phase, close, animating: phase !== "open" };
}

export function panelClass(base: string, phase: PanelPhase): string {
  return phase === "open" ? base : `${base} ${base}--${phase}`;
}
