// The zoom of one editor's pages, for the top bar, the canvas and the panels.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from "react";

import { fitZoomTo, initialZoomState, restoreZoom, setZoomTo, stepZoom, type Size, type ZoomState } from "./zoom";

export interface ZoomApi {
  zoom: number;
  fitted: boolean;
  setZoom(z: number): void;
  reset(): void;
  zoomIn(): void;
  zoomOut(): void;
  fitTo(container: Size, page: Size): void;
  restore(): void;
}

const ZoomContext = createContext<ZoomApi | null>(null);

export function ZoomProvider({ initialZoom, children }: { initialZoom: number; children: ReactNode }) {
  const [state, setState] = useState<ZoomState>(() => initialZoomState(initialZoom));
  const setZoom = useCallback((z: number) => setState(setZoomTo(z)), []);
  const reset = useCallback(() => setState(setZoomTo(1)), []);
  const zoomIn = useCallback(() => setState((s) => stepZoom(s, 1)), []);
  const zoomOut = useCallback(() => setState((s) => stepZoom(s, -1)), []);
  const fitTo = useCallback((container: Size, page: Size) => setState((s) => fitZoomTo(s, container, page)), []);
  const restore = useCallback(() => setState(restoreZoom), []);
  const value = useMemo<ZoomApi>(
    () => ({ zoom: state.zoom, fitted: state.fitted, setZoom, reset, zoomIn, zoomOut, fitTo, restore }),
    [state.zoom, state.fitted, setZoom, reset, zoomIn, zoomOut, fitTo, restore],
  );
  return <ZoomContext.Provider value={value}>{children}</ZoomContext.Provider>;
}

export function useZoom(): ZoomApi {
  const zoom = useContext(ZoomContext);
  if (!zoom) throw new Error("useZoom must be used inside <ZoomProvider>");
  return zoom;
}
