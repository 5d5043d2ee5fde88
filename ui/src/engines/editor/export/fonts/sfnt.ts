// Which characters a font file draws, read from its character map. A font
// subset's published character range is only a hint (a slice may list a
// character it has no glyph for), so the PDF writer asks the file itself.
// Reads TrueType/OpenType files and WOFF (1.0) files.

/** Sorted, disjoint [first, last] code point ranges. */
export class Coverage {
  constructor(private readonly ranges: Uint32Array) {}

  has(cp: number): boolean {
    let lo = 0;
    let hi = this.ranges.length / 2 - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (cp < this.ranges[mid * 2]) hi = mid - 1;
      else if (cp > this.ranges[mid * 2 + 1]) lo = mid + 1;
      else return true;
    }
    return false;
  }

  get size(): number {
    let n = 0;
    for (let i = 0; i < this.ranges.length; i += 2) n += this.ranges[i + 1] - this.ranges[i] + 1;
    return n;
  }
}

// A font's tables are at most a few megabytes; a file claiming more is not a font.
const MAX_TABLE_BYTES = 32 * 1024 * 1024;

type Inflate = (bytes: Uint8Array) => Promise<Uint8Array>;

async function inflateZlib(bytes: Uint8Array): Promise<Uint8Array> {
  const source = new ReadableStream<Uint8Array<ArrayBuffer>>({
    start(controller) {
      controller.enqueue(bytes.slice());
      controller.close();
    },
  });
  const reader = source.pipeThrough(new DecompressionStream("deflate")).getReader();
  const chunks: Uint8Array[] = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    if (total > MAX_TABLE_BYTES) throw new Error("Font table too large");
    chunks.push(value);
  }
  const out = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

function tag(view: DataView, at: number): string {
  return String.fromCharCode(view.getUint8(at), view.getUint8(at + 1), view.getUint8(at + 2), view.getUint8(at + 3));
}

/** One table of a font file, or null when the file has none of that name or is no font. */
export async function fontTable(bytes: Uint8Array, name: string, inflate: Inflate = inflateZlib): Promise<Uint8Array | null> {
  if (bytes.length < 12) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const woff = tag(view, 0) === "wOFF";
  const count = view.getUint16(woff ? 12 : 4);
  const first = woff ? 44 : 12;
  const size = woff ? 20 : 16;
  if (first + count * size > bytes.length) return null;
  for (let i = 0; i < count; i++) {
    const at = first + i * size;
    if (tag(view, at) !== name) continue;
    const offset = view.getUint32(at + (woff ? 4 : 8));
    const stored = view.getUint32(at + (woff ? 8 : 12));
    const length = woff ? view.getUint32(at + 12) : stored;
    if (offset + stored > bytes.length || length > MAX_TABLE_BYTES) return null;
    const data = bytes.subarray(offset, offset + stored);
    if (!woff || stored >= length) return data;
    const inflated = await inflate(data);
    return inflated.length === length ? inflated : null;
  }
  return null;
}

function pushRange(out: number[], first: number, last: number): void {
  const n = out.length;
  if (n > 0 && first <= out[n - 1] + 1) out[n - 1] = Math.max(out[n - 1], last);
  else out.push(first, last);
}

function format4(view: DataView, at: number, out: number[]): void {
  const segments = view.getUint16(at + 6) / 2;
  const ends = at + 14;
  const starts = ends + segments * 2 + 2;
  const deltas = starts + segments * 2;
  const rangeOffsets = deltas + segments * 2;
  for (let s = 0; s < segments; s++) {
    const end = view.getUint16(ends + s * 2);
    const start = view.getUint16(starts + s * 2);
    if (start === 0xffff) continue;
    const delta = view.getInt16(deltas + s * 2);
    const rangeOffset = view.getUint16(rangeOffsets + s * 2);
    for (let c = start; c <= end; c++) {
      let glyph: number;
      if (rangeOffset === 0) glyph = (c + delta) & 0xffff;
      else {
        const g = rangeOffsets + s * 2 + rangeOffset + (c - start) * 2;
        if (g + 2 > view.byteLength) break;
        glyph = view.getUint16(g);
        if (glyph !== 0) glyph = (glyph + delta) & 0xffff;
      }
      if (glyph !== 0) pushRange(out, c, c);
    }
  }
}

function format12(view: DataView, at: number, out: number[]): void {
  const groups = view.getUint32(at + 12);
  for (let g = 0; g < groups; g++) {
    const p = at + 16 + g * 12;
    if (p + 12 > view.byteLength) break;
    const first = view.getUint32(p);
    const last = view.getUint32(p + 4);
    // A group starting at glyph 0 maps its first character to no glyph.
    const from = view.getUint32(p + 8) === 0 ? first + 1 : first;
    if (from <= last) pushRange(out, from, last);
  }
}

/** The characters of a font's Unicode character map; empty when it has none that can be read. */
export function cmapCoverage(cmap: Uint8Array): Coverage {
  const view = new DataView(cmap.buffer, cmap.byteOffset, cmap.byteLength);
  const out: number[] = [];
  try {
    const records = view.getUint16(2);
    let best = -1;
    let bestFormat = 0;
    for (let i = 0; i < records; i++) {
      const platform = view.getUint16(4 + i * 8);
      const encoding = view.getUint16(6 + i * 8);
      const offset = view.getUint32(8 + i * 8);
      const unicode = platform === 0 || (platform === 3 && (encoding === 1 || encoding === 10));
      if (!unicode || offset + 2 > cmap.length) continue;
      const format = view.getUint16(offset);
      // The full map (format 12) over the basic plane's (format 4).
      if ((format === 12 && bestFormat !== 12) || (format === 4 && bestFormat === 0)) {
        best = offset;
        bestFormat = format;
      }
    }
    if (bestFormat === 12) format12(view, best, out);
    else if (bestFormat === 4) format4(view, best, out);
  } catch {
    // A map cut short: what was read so far stands.
  }
  // Ranges come sorted from both formats; merge any that touch.
  const pairs: Array<[number, number]> = [];
  for (let i = 0; i < out.length; i += 2) pairs.push([out[i], out[i + 1]]);
  pairs.sort((a, b) => a[0] - b[0]);
  const merged: number[] = [];
  for (const [a, b] of pairs) pushRange(merged, a, b);
  return new Coverage(Uint32Array.from(merged));
}

/** The characters a font file draws. */
export async function fontCoverage(bytes: Uint8Array, inflate?: Inflate): Promise<Coverage> {
  const cmap = await fontTable(bytes, "cmap", inflate);
  return cmap ? cmapCoverage(cmap) : new Coverage(new Uint32Array());
}
