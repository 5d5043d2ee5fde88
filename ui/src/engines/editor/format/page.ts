// Page settings of a page node: defaults, reading a stored object, and sizes.
import { isObject } from "./json";

export type PageSize = "letter" | "a4" | "legal" | "tabloid" | "a3";

export interface PageMargins {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

export interface PageSettings {
  size: PageSize | string;
  orientation: "portrait" | "landscape" | string;
  margins: PageMargins;
  background: string | null;
  headerText: string | null;
  footerText: string | null;
}

export const DEFAULT_PAGE: PageSettings = Object.freeze({
  size: "letter",
  orientation: "portrait",
  margins: Object.freeze({ top: 64, right: 72, bottom: 64, left: 72 }),
  background: "#ffffff",
  headerText: null,
  footerText: null,
}) as PageSettings;

const SIZES: Record<string, { width: number; height: number }> = {
  letter: { width: 816, height: 1056 },
  a4: { width: 794, height: 1123 },
  legal: { width: 816, height: 1344 },
  tabloid: { width: 1224, height: 1584 },
  a3: { width: 1123, height: 1587 },
};

export function defaultPage(): PageSettings {
  return { ...DEFAULT_PAGE, margins: { ...DEFAULT_PAGE.margins } };
}

/** A stored `page` laid over the defaults field by field; `margins` is taken whole when present. */
export function readPage(stored: unknown): PageSettings {
  const page = defaultPage();
  if (!isObject(stored)) return page;
  const merged = { ...page, ...stored } as unknown as PageSettings;
  if (!isObject(stored.margins)) merged.margins = page.margins;
  return merged;
}

/** The settings with `partial` overlaid, `margins` field by field. */
export function overlayPage(base: PageSettings, partial: Partial<PageSettings>): PageSettings {
  const next = { ...base, ...partial };
  next.margins = { ...base.margins, ...(partial.margins ?? {}) };
  return next;
}

export function pageDimensions(page: Pick<PageSettings, "size" | "orientation">): { width: number; height: number } {
  const size = SIZES[page.size] ?? SIZES.letter;
  return page.orientation === "landscape" ? { width: size.height, height: size.width } : { ...size };
}

/** Usable height for content: the page height less the top and bottom margins, never below 0. */
export function contentHeight(page: PageSettings): number {
  const { height } = pageDimensions(page);
  return Math.max(0, height - (page.margins.top ?? 0) - (page.margins.bottom ?? 0));
}

/** Width of a page's content: the page width less the left and right margins, never below 0. */
export function contentWidth(page: PageSettings): number {
  const { width } = pageDimensions(page);
  return Math.max(0, width - (page.margins.left ?? 0) - (page.margins.right ?? 0));
}
