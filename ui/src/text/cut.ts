// Text cut to a number of characters, counted as code points, so a cut
// never leaves half of a surrogate pair (the backend refuses a lone one).
export function cutCodePoints(text: string, max: number): string {
  // Fast path: a text of at most `max` UTF-16 units has at most `max` code points.
  if (text.length <= max) return text;
  let units = 0;
  let points = 0;
  while (units < text.length && points < max) {
    const code = text.charCodeAt(units);
    const pair = code >= 0xd800 && code <= 0xdbff && units + 1 < text.length;
    const next = pair ? text.charCodeAt(units + 1) : 0;
    units += pair && next >= 0xdc00 && next <= 0xdfff ? 2 : 1;
    points++;
  }
  return text.slice(0, units);
}

// The cut with a mark after it when something was cut off.
export function cutWithEllipsis(text: string, max: number, mark: string): string {
  const cut = cutCodePoints(text, max);
  return cut.length < text.length ? cut + mark : text;
}

// The HTML form of a text: the five characters that markup reads, escaped.
export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}
