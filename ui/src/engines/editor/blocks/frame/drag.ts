// A drag that lives while the mouse button is down: each move reports the
// pointer's movement from the press, release ends it. The movement is in the
// document's own pixels: pages drawn zoomed move their blocks by the screen
// movement over the zoom.
export function startDrag(
  press: { clientX: number; clientY: number; currentTarget?: EventTarget | null },
  onMove: (dx: number, dy: number) => void,
  onEnd?: () => void,
): void {
  const x0 = press.clientX;
  const y0 = press.clientY;
  const zoom = drawnZoomOf(press.currentTarget);
  const move = (e: MouseEvent) => {
    e.preventDefault();
    onMove((e.clientX - x0) / zoom, (e.clientY - y0) / zoom);
  };
  const up = () => {
    window.removeEventListener("mousemove", move);
    window.removeEventListener("mouseup", up);
    onEnd?.();
  };
  window.addEventListener("mousemove", move);
  window.addEventListener("mouseup", up);
}

/** The zoom the pages holding `target` are drawn at (1 outside a zoomed editor). */
export function drawnZoomOf(target: EventTarget | null | undefined): number {
  const box = target instanceof Element ? target.closest<HTMLElement>(".lumrae-zoom-inner") : null;
  if (!box || box.offsetWidth <= 0) return 1;
  const zoom = box.getBoundingClientRect().width / box.offsetWidth;
  return Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
}
