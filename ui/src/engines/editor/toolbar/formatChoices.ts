// The choices the formatting controls offer: font families, sizes and
// colour swatches.

/** Label and CSS value; the empty value removes the family. */
export const FONT_FAMILIES: readonly [string, string][] = [
  ["Default", ""],
  ["Sans", "Inter, system-ui, sans-serif"],
  ["Serif", "ui-serif, Georgia, serif"],
  ["Mono", "ui-monospace, 'SF Mono', monospace"],
  ["Times", "'Times New Roman', Times, serif"],
  ["Georgia", "Georgia, serif"],
  ["Courier", "'Courier New', Courier, monospace"],
];

/** Sizes in px. */
export const FONT_SIZES: readonly number[] = [8, 10, 12, 14, 16, 18, 20, 24, 30, 36, 48, 60, 72];

export const TEXT_SWATCHES: readonly string[] = [
  "#000000", "#374151", "#6b7280", "#9ca3af", "#dc2626", "#f59e0b", "#84cc16",
  "#10b981", "#06b6d4", "#3b82f6", "#6366f1", "#a855f7", "#ec4899", "#ffffff",
];

export const HIGHLIGHT_SWATCHES: readonly string[] = ["transparent", "#fde68a", "#bbf7d0", "#bae6fd", "#fbcfe8", "#fecaca", "#ddd6fe", "#fef3c7"];

/** The font size field's value for a stored size: "16" for "16px", "" for none. */
export function fontSizeChoice(size: string): string {
  const m = /^(\d+(?:\.\d+)?)px$/i.exec(size.trim());
  return m ? m[1] : "";
}

/** What the colour field shows: the current colour when it is a swatch, else white. */
export function colourFieldValue(current: string, swatches: readonly string[]): string {
  const c = current.trim().toLowerCase();
  return swatches.includes(c) && /^#[0-9a-f]{6}$/.test(c) ? c : "#ffffff";
}
