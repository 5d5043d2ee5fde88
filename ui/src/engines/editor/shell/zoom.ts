// The zoom of the editor's pages as plain state: bounds, steps, the fit to
// a container while a side panel is open, and the way back to the zoom the
// user chose.
export const MIN_ZOOM = 0.25;
export const MAX_ZOOM = 2;
export const ZOOM_STEP = 0.05;
// A fitted zoom never drops below this, so text stays readable in a narrow window.
const MIN_FITTED = 0.9;
// Room left around the fitted page.
const FIT_MARGIN = 16;

export interface ZoomState {
  zoom: number;
  fitted: boolean;
  /** The last zoom the user chose (the starting zoom until then). */
  userZoom: number;
}

export interface Size {
  width: number;
  height: number;
}

// Steps of 0.05 added in floating point drift (1.2500000000000002); the
// drift is cut, the value is not rounded to the step.
const tidy = (z: number) => Math.round(z * 1e6) / 1e6;

export function clampZoom(z: number): number {
  if (!Number.isFinite(z)) return 1;
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, z));
}

export function initialZoomState(initialZoom: number): ZoomState {
  const zoom = clampZoom(initialZoom);
  return { zoom, fitted: false, userZoom: zoom };
}

export function setZoomTo(z: number): ZoomState {
  const zoom = clampZoom(tidy(z));
  return { zoom, fitted: false, userZoom: zoom };
}

export const stepZoom = (state: ZoomState, direction: 1 | -1): ZoomState => setZoomTo(state.zoom + direction * ZOOM_STEP);

/** The zoom that fits `page` into `container`, or null when either has no size. */
export function fittedZoom(container: Size, page: Size): number | null {
  if (container.width <= 0 || container.height <= 0 || page.width <= 0 || page.height <= 0) return null;
  const fit = Math.min((container.width - FIT_MARGIN) / page.width, (container.height - FIT_MARGIN) / page.height, 1);
  return clampZoom(Math.max(MIN_FITTED, fit));
}

export function fitZoomTo(state: ZoomState, container: Size, page: Size): ZoomState {
  const zoom = fittedZoom(container, page);
  if (zoom === null) return state;
  if (state.fitted && state.zoom === zoom) return state;
  return { ...state, zoom, fitted: true };
}

export function restoreZoom(state: ZoomState): ZoomState {
  if (!state.fitted && state.zoom === state.userZoom) return state;
  return { ...state, zoom: state.userZoom, fitted: false };
}

/** "125%" for 1.25. */
export const zoomPercent = (zoom: number) => `${Math.round(zoom * 100)}%`;
