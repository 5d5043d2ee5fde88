// A long answer cut into pieces that Markdown reads the same way apart as
// together: each cut follows a blank line outside any code fence, where no
// block (paragraph, list or fence) runs across it. While an answer streams
// only its last piece changes, so only that piece is parsed and drawn again.
const FENCE = "```";

// Pieces below this size are not cut further: a short answer stays whole.
export const MIN_SEGMENT = 2048;

export function streamSegments(text: string, minSegment: number = MIN_SEGMENT): string[] {
  if (text.length <= minSegment) return [text];
  const out: string[] = [];
  let start = 0;
  let fences = 0;
  let fenceAt = text.indexOf(FENCE);
  let at = text.indexOf("\n\n");
  while (at !== -1) {
    while (fenceAt !== -1 && fenceAt < at) {
      fences++;
      fenceAt = text.indexOf(FENCE, fenceAt + FENCE.length);
    }
    // The next piece must open with text: an empty one, or one opening with
    // a fence, would lose the empty line that the whole text ends its part on.
    const opensWithText = at + 2 < text.length && !text.startsWith(FENCE, at + 2);
    if (fences % 2 === 0 && opensWithText && at + 1 - start >= minSegment) {
      // The piece keeps the first line break and its empty line; the second
      // break separates it from the next piece.
      out.push(text.slice(start, at + 1));
      start = at + 2;
    }
    at = text.indexOf("\n\n", at + 1);
  }
  out.push(text.slice(start));
  return out;
}
