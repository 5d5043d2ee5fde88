// A drag that lives while the mouse button is down: each move reports the
// pointer's movement from the press, release ends it.
export function startDrag(
  press: { clientX: number; clientY: number },
  onMove: (dx: number, dy: number) => void,
  onEnd?: () => void,
): void {
  const x0 = press.clientX;
  const y0 = press.clientY;
  const move = (e: MouseEvent) => {
    e.preventDefault();
    onMove(e.clientX - x0, e.clientY - y0);
  };
  const up = () => {
    window.removeEventListener("mousemove", move);
    window.removeEventListener("mouseup", up);
    onEnd?.();
  };
  window.addEventListener("mousemove", move);
  window.addEventListener("mouseup", up);
}
