// Whether a cell's text could reach past the cell, so that the cell has to
// clip it (and end it with an ellipsis). Every clip costs each frame that
// draws the cell, so a text that surely fits goes without one. The bound is
// generous: no glyph of the grid's fonts is wider than 1.25 em, a character
// outside the basic plane counts twice (two code units), and a line is
// never taller than 1.5 em.
const PADDING_X = 16; // 6 px each side, the grid line and a format border
const PADDING_Y = 4; // 3 px below the text and the grid line

export const GRID_FONT_SIZE = 13;

export function textMayOverflow(text: string, width: number, height: number, fontSize = GRID_FONT_SIZE, wraps = false): boolean {
  if (wraps) return true;
  if (fontSize * 1.5 > height - PADDING_Y) return true;
  return text.length * fontSize * 1.25 > width - PADDING_X;
}
