// jsdom lacks the measuring the canvas library relies on: a ResizeObserver
// that never reports and an identity DOMMatrixReadOnly are enough for it to
// draw nodes and edges.
class StillResizeObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}

class IdentityMatrix {
  m22 = 1;
  a = 1;
  d = 1;
  constructor(_transform?: string) {}
}

export function stubCanvasMeasuring(): void {
  globalThis.ResizeObserver ??= StillResizeObserver as unknown as typeof ResizeObserver;
  (globalThis as { DOMMatrixReadOnly?: unknown }).DOMMatrixReadOnly ??= IdentityMatrix;
}
