// A right-to-left paragraph broken into lines before the PDF writer sees
// it. The writer fills lines left to right with pieces in the order it is
// given them; a paragraph put in drawing order as a whole would start its
// first line with its last words. So such a paragraph is cut into lines
// here, in reading order, by the measured width of its words, and each line
// is put in drawing order on its own.
import type { Piece } from "./bidiOrder";

/** The width in points of a text in a font (the writer's name for it), at a size, bold or italic. */
export type Measure = (text: string, font: string | undefined, size: number, bold: boolean, italics: boolean) => number;

export interface LineStyle {
  font: string | undefined;
  fontSize: number;
  bold: boolean;
  italics: boolean;
}

// Words a little narrower than measured still fit: the writer's kerning and shaping differ slightly.
const FILL = 0.96;

/**
 * The pieces (in reading order, each already in the font that draws it)
 * cut into lines that fit `width`: at spaces and line breaks; a word wider
 * than the line stands on a line of its own.
 */
export function breakLines(pieces: readonly Piece[], width: number, style: LineStyle, measure: Measure): Piece[][] {
  // Words: runs of pieces up to and with the spaces after them.
  const words: Array<{ pieces: Piece[]; width: number; breakAfter: boolean }> = [];
  let current: Piece[] = [];
  let currentWidth = 0;
  const end = (breakAfter: boolean) => {
    if (current.length > 0 || breakAfter) words.push({ pieces: current, width: currentWidth, breakAfter });
    current = [];
    currentWidth = 0;
  };
  for (const piece of pieces) {
    const font = typeof piece.font === "string" ? piece.font : style.font;
    const size = typeof piece.fontSize === "number" ? piece.fontSize : style.fontSize;
    const bold = typeof piece.bold === "boolean" ? piece.bold : style.bold;
    const italics = typeof piece.italics === "boolean" ? piece.italics : style.italics;
    for (const part of piece.text.split(/(?<=[ \t\n])/)) {
      if (part === "") continue;
      const forced = part.endsWith("\n");
      const text = forced ? part.slice(0, -1) : part;
      if (text !== "") {
        current.push({ ...piece, text });
        currentWidth += measure(text, font, size, bold, italics);
      }
      if (forced) end(true);
      else if (/[ \t]$/.test(text)) end(false);
    }
  }
  end(false);

  const limit = width * FILL;
  const lines: Piece[][] = [[]];
  let used = 0;
  for (const word of words) {
    const line = lines[lines.length - 1];
    if (line.length > 0 && used + word.width > limit) {
      lines.push([...word.pieces]);
      used = word.width;
    } else {
      line.push(...word.pieces);
      used += word.width;
    }
    if (word.breakAfter) {
      lines.push([]);
      used = 0;
    }
  }
  return lines;
}
