// Series colours shared by every chart of the interface: the theme's own
// chart colours (the --chart-1..6 properties) and the named palettes.

const FALLBACK_THEME_COLORS = ["#E7AC1E", "#6EE7B7", "#38BDF8", "#A78BFA", "#FB7185", "#FBBF24"];

/** The theme's six chart colours, read from the page's root element now. */
export function themeChartColors(doc: Document | null = typeof document === "undefined" ? null : document): string[] {
  const root = doc?.documentElement;
  const view = doc?.defaultView;
  if (!root || !view) return [...FALLBACK_THEME_COLORS];
  const style = view.getComputedStyle(root);
  return FALLBACK_THEME_COLORS.map((fallback, i) => style.getPropertyValue(`--chart-${i + 1}`).trim() || fallback);
}

export interface ChartPalette {
  name: string;
  /** The theme palette follows the theme, so its colours are read when asked for. */
  readonly colors: string[];
}

export const CHART_PALETTES: readonly ChartPalette[] = [
  {
    name: "theme",
    get colors() {
      return themeChartColors();
    },
  },
  { name: "gold", colors: ["#E7AC1E", "#C98A00", "#A86F0B", "#F2C04A", "#F8D67F"] },
  { name: "warm", colors: ["#f59e0b", "#f97316", "#ef4444", "#ec4899", "#a855f7"] },
  { name: "cool", colors: ["#10b981", "#14b8a6", "#06b6d4", "#3b82f6", "#6366f1"] },
  { name: "pastel", colors: ["#c4b5fd", "#a5f3fc", "#bbf7d0", "#fde68a", "#fecaca"] },
  { name: "vibrant", colors: ["#f43f5e", "#8b5cf6", "#0ea5e9", "#10b981", "#eab308"] },
];

/** A palette counts as chosen when its first colour is the current palette's first colour. */
export function isPaletteChosen(palette: readonly string[], current: readonly string[]): boolean {
  return palette.length > 0 && current.length > 0 && palette[0] === current[0];
}

/** The colour of series (or slice) `i`, the palette used in order and round again. */
export function seriesColor(palette: readonly string[], i: number): string {
  return palette.length === 0 ? FALLBACK_THEME_COLORS[0] : palette[i % palette.length];
}
