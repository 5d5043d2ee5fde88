/// <reference types="vite/client" />
// The fonts a PDF can draw beyond the writer's own Roboto (Latin, Greek,
// Cyrillic): shipped with the interface as WOFF files, sliced by character
// range, and fetched only when a document holds a character of their range.
// (WOFF rather than WOFF2: the PDF writer embeds WOFF2 outlines empty.)
// This module is imported only by the PDF writer, so none of it is in the
// entry script.

export interface FaceFamily {
  /** The family's name in the PDF writer, with the slice key after it. */
  name: string;
  /** Slice key ("[119]", "hebrew") → the file's address. */
  files: Record<string, string>;
  /** Address of the slices' character ranges (slice key → "U+0590-05FF,…"). */
  ranges: string;
}

type Urls = Record<string, string>;

// "…/noto-sans-sc-119-400-normal.woff" → "[119]"; "…/noto-sans-hebrew-hebrew-400-normal.woff" → "hebrew".
function byKey(prefix: string, urls: Urls): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [path, url] of Object.entries(urls)) {
    const file = path.slice(path.lastIndexOf("/") + 1);
    const key = file.slice(prefix.length + 1, -"-400-normal.woff".length);
    out[/^\d+$/.test(key) ? `[${key}]` : key] = url;
  }
  return out;
}

function family(name: string, prefix: string, files: Urls, ranges: Urls): FaceFamily {
  return { name, files: byKey(prefix, files), ranges: Object.values(ranges)[0] };
}

/**
 * In the order they are asked for a character: the scripts with a family
 * of their own first, the symbols before the CJK family (whose slices list
 * a few symbols too), and the emoji last (a character written with the
 * emoji selector asks the emoji family first).
 */
export const FACE_FAMILIES: readonly FaceFamily[] = [
  family(
    "NotoSansHebrew",
    "noto-sans-hebrew",
    import.meta.glob("/node_modules/@fontsource/noto-sans-hebrew/files/noto-sans-hebrew-hebrew-400-normal.woff", { query: "?url", import: "default", eager: true }),
    import.meta.glob("/node_modules/@fontsource/noto-sans-hebrew/unicode.json", { query: "?url", import: "default", eager: true }),
  ),
  // Arabic script in Vazirmatn: its letters keep glyphs of their own, so a
  // reader of the PDF gets the letters back (families that share one dotless
  // glyph between letters read back as the first letter drawn with it).
  family(
    "Vazirmatn",
    "vazirmatn",
    import.meta.glob("/node_modules/@fontsource/vazirmatn/files/vazirmatn-arabic-400-normal.woff", { query: "?url", import: "default", eager: true }),
    import.meta.glob("/node_modules/@fontsource/vazirmatn/unicode.json", { query: "?url", import: "default", eager: true }),
  ),
  family(
    "NotoSansDevanagari",
    "noto-sans-devanagari",
    import.meta.glob("/node_modules/@fontsource/noto-sans-devanagari/files/noto-sans-devanagari-devanagari-400-normal.woff", { query: "?url", import: "default", eager: true }),
    import.meta.glob("/node_modules/@fontsource/noto-sans-devanagari/unicode.json", { query: "?url", import: "default", eager: true }),
  ),
  family(
    "NotoSansThai",
    "noto-sans-thai",
    import.meta.glob("/node_modules/@fontsource/noto-sans-thai/files/noto-sans-thai-thai-400-normal.woff", { query: "?url", import: "default", eager: true }),
    import.meta.glob("/node_modules/@fontsource/noto-sans-thai/unicode.json", { query: "?url", import: "default", eager: true }),
  ),
  family(
    "NotoSansSymbols2",
    "noto-sans-symbols-2",
    import.meta.glob(
      [
        "/node_modules/@fontsource/noto-sans-symbols-2/files/noto-sans-symbols-2-symbols-400-normal.woff",
        "/node_modules/@fontsource/noto-sans-symbols-2/files/noto-sans-symbols-2-math-400-normal.woff",
      ],
      { query: "?url", import: "default", eager: true },
    ),
    import.meta.glob("/node_modules/@fontsource/noto-sans-symbols-2/unicode.json", { query: "?url", import: "default", eager: true }),
  ),
  family(
    "NotoSansSC",
    "noto-sans-sc",
    import.meta.glob("/node_modules/@fontsource/noto-sans-sc/files/noto-sans-sc-[0-9]*-400-normal.woff", { query: "?url", import: "default", eager: true }),
    import.meta.glob("/node_modules/@fontsource/noto-sans-sc/unicode.json", { query: "?url", import: "default", eager: true }),
  ),
  family(
    "NotoSansKR",
    "noto-sans-kr",
    import.meta.glob("/node_modules/@fontsource/noto-sans-kr/files/noto-sans-kr-[0-9]*-400-normal.woff", { query: "?url", import: "default", eager: true }),
    import.meta.glob("/node_modules/@fontsource/noto-sans-kr/unicode.json", { query: "?url", import: "default", eager: true }),
  ),
  family(
    "NotoEmoji",
    "noto-emoji",
    import.meta.glob("/node_modules/@fontsource/noto-emoji/files/noto-emoji-[0-9]*-400-normal.woff", { query: "?url", import: "default", eager: true }),
    import.meta.glob("/node_modules/@fontsource/noto-emoji/unicode.json", { query: "?url", import: "default", eager: true }),
  ),
];

export const EMOJI_FAMILY = "NotoEmoji";
