import { readStorage, writeStorage } from "./storage";

export type FontSize = "small" | "default" | "large";

export const FONT_SIZE_KEY = "lumra_font_size";

export const fontSizeOptions: { value: FontSize; label: string; px: number }[] = [
  { value: "small", label: "Small", px: 15 },
  { value: "default", label: "Default", px: 16 },
  { value: "large", label: "Large", px: 18 },
];

export function getFontSize(): FontSize {
  const stored = readStorage(FONT_SIZE_KEY);
  return fontSizeOptions.some((o) => o.value === stored) ? (stored as FontSize) : "default";
}

export function applyFontSize(setting: string): void {
  const px = fontSizeOptions.find((o) => o.value === setting)?.px ?? 16;
  document.documentElement.style.fontSize = `${px}px`;
}

export function setFontSize(setting: FontSize): void {
  writeStorage(FONT_SIZE_KEY, setting);
  applyFontSize(setting);
}
