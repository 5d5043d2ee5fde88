// Which font draws each character of a PDF: the writer's base font where it
// has the glyph, else the first shipped family whose slice has it. Slices
// are fetched once per session, only for the characters a document holds.
import { Coverage, fontCoverage } from "./sfnt";
import { EMOJI_FAMILY, type FaceFamily } from "./faces";

/** A shipped slice ready for the writer: its name there and its bytes. */
export interface LoadedFace {
  name: string;
  bytes: Uint8Array;
  coverage: Coverage;
}

export type FetchFont = (url: string) => Promise<Uint8Array>;

// A slice is some tens of kilobytes; anything far larger is not one of ours.
export const MAX_FONT_FILE_BYTES = 8 * 1024 * 1024;

export const fetchFont: FetchFont = async (url) => {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`Font answered ${response.status}`);
  const bytes = new Uint8Array(await response.arrayBuffer());
  if (bytes.length > MAX_FONT_FILE_BYTES) throw new Error("Font file too large");
  return bytes;
};

type Ranges = Array<{ key: string; ranges: Array<[number, number]> }>;

function parseRanges(json: unknown, shipped: Record<string, string>): Ranges {
  if (!json || typeof json !== "object") return [];
  const out: Ranges = [];
  for (const [key, text] of Object.entries(json as Record<string, unknown>)) {
    if (!(key in shipped) || typeof text !== "string") continue;
    const ranges: Array<[number, number]> = [];
    for (const part of text.split(",")) {
      const m = /^\s*U\+([0-9a-f]+)(?:-([0-9a-f]+))?\s*$/i.exec(part);
      if (m) ranges.push([parseInt(m[1], 16), parseInt(m[2] ?? m[1], 16)]);
    }
    out.push({ key, ranges });
  }
  return out;
}

/** Text that asks for the emoji family first: it carries the emoji selector or joins emoji. */
export function wantsEmoji(grapheme: string): boolean {
  return /\uFE0F|\u200D|[\u{1F000}-\u{1FAFF}]/u.test(grapheme);
}

export class FallbackFonts {
  private readonly ranges = new Map<string, Promise<Ranges>>();
  private readonly slices = new Map<string, Promise<LoadedFace | null>>();
  private readonly chosen = new Map<string, LoadedFace | null>();
  private readonly loaded = new Map<string, LoadedFace>();

  constructor(
    private readonly families: readonly FaceFamily[],
    private readonly fetchBytes: FetchFont = fetchFont,
  ) {}

  private familyRanges(family: FaceFamily): Promise<Ranges> {
    let r = this.ranges.get(family.name);
    if (!r) {
      r = this.fetchBytes(family.ranges)
        .then((bytes) => parseRanges(JSON.parse(new TextDecoder().decode(bytes)), family.files))
        // Without its ranges the family draws nothing this time; a later export asks again.
        .catch(() => {
          this.ranges.delete(family.name);
          return [];
        });
      this.ranges.set(family.name, r);
    }
    return r;
  }

  private slice(family: FaceFamily, key: string): Promise<LoadedFace | null> {
    const name = `${family.name}-${key.replace(/[^a-z0-9]/gi, "")}`;
    let s = this.slices.get(name);
    if (!s) {
      s = this.fetchBytes(family.files[key])
        .then(async (bytes) => {
          const face = { name, bytes, coverage: await fontCoverage(bytes) };
          this.loaded.set(name, face);
          return face;
        })
        .catch(() => {
          this.slices.delete(name);
          return null;
        });
      this.slices.set(name, s);
    }
    return s;
  }

  private async find(cp: number, emojiFirst: boolean): Promise<LoadedFace | null> {
    const order = emojiFirst
      ? [...this.families.filter((f) => f.name === EMOJI_FAMILY), ...this.families.filter((f) => f.name !== EMOJI_FAMILY)]
      : this.families;
    for (const family of order) {
      for (const { key, ranges } of await this.familyRanges(family)) {
        if (!ranges.some(([a, b]) => cp >= a && cp <= b)) continue;
        const face = await this.slice(family, key);
        if (face?.coverage.has(cp)) return face;
      }
    }
    return null;
  }

  /** Finds (and fetches) a face for each character; afterwards `faceFor` answers at once. */
  async prepare(chars: Iterable<{ cp: number; emoji: boolean }>): Promise<void> {
    const wanted = new Map<string, { cp: number; emoji: boolean }>();
    for (const c of chars) {
      const id = `${c.cp}:${c.emoji ? 1 : 0}`;
      if (!this.chosen.has(id)) wanted.set(id, c);
    }
    // One character at a time: slices are shared, so most answers come from what an earlier one fetched.
    for (const [id, c] of wanted) this.chosen.set(id, await this.find(c.cp, c.emoji));
  }

  /** A slice fetched already, by its name in the writer. */
  loadedFace(name: string): LoadedFace | null {
    return this.loaded.get(name) ?? null;
  }

  faceFor(cp: number, emoji: boolean): LoadedFace | null {
    return this.chosen.get(`${cp}:${emoji ? 1 : 0}`) ?? null;
  }
}
