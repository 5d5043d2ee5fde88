// A1-style cell addressing: zero-based column/row inside the program,
// column letters plus one-based row number as the key.

export interface CellRef {
  col: number;
  row: number;
}

const letterCache: string[] = [];

/** Bijective base 26: 0 → A, 25 → Z, 26 → AA, 701 → ZZ, 702 → AAA. */
export function colToLetter(index: number): string {
  if (index >= 0 && index < 1024 && Number.isInteger(index)) {
    return (letterCache[index] ??= lettersOf(index));
  }
  return lettersOf(index);
}

function lettersOf(index: number): string {
  let letters = "";
  let n = Math.floor(index);
  while (n >= 0) {
    letters = String.fromCharCode(65 + (n % 26)) + letters;
    n = Math.floor(n / 26) - 1;
  }
  return letters;
}

/** Letters in either case to a zero-based column index (aa → 26). */
export function letterToCol(letters: string): number {
  let value = 0;
  for (const ch of letters.toUpperCase()) value = value * 26 + (ch.charCodeAt(0) - 64);
  return value - 1;
}

export function cellKey(ref: CellRef): string {
  return colToLetter(ref.col) + String(ref.row + 1);
}

export interface MarkedCellRef extends CellRef {
  colAbsolute: boolean;
  rowAbsolute: boolean;
}

const KEY_PATTERN = /^(\$?)([A-Za-z]+)(\$?)(\d+)$/;

/** Like `parseCellKey`, also telling which parts carried a "$" marker. */
export function parseCellKeyMarked(text: string): MarkedCellRef | null {
  const m = KEY_PATTERN.exec(text);
  if (!m) return null;
  const row = Number(m[4]) - 1;
  // Row number 0 never names a cell.
  if (row < 0 || !Number.isSafeInteger(row)) return null;
  return { col: letterToCol(m[2]), row, colAbsolute: m[1] === "$", rowAbsolute: m[3] === "$" };
}

/** "$c$12" → {col 2, row 11}; anything that is not letters then digits → null. */
export function parseCellKey(text: string): CellRef | null {
  const marked = parseCellKeyMarked(text);
  return marked ? { col: marked.col, row: marked.row } : null;
}
