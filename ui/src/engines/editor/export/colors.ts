// Colour and size conversions shared by the writers.

const hex2 = (n: number) => Math.round(n).toString(16).padStart(2, "0");

/** A #rrggbbaa colour made opaque over white; any other colour is returned as given. */
export function blendOverWhite(color: string): string {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(color.trim());
  if (!m) return color;
  const alpha = parseInt(m[4], 16) / 255;
  const channel = (h: string) => hex2(parseInt(h, 16) * alpha + 255 * (1 - alpha));
  return `#${channel(m[1])}${channel(m[2])}${channel(m[3])}`;
}

/** A colour as the six upper-case hex digits a DOCX file wants, or null. */
export function docxColor(color: string | undefined): string | null {
  if (!color) return null;
  const c = color.trim();
  let m = /^#([0-9a-f]{6})$/i.exec(c);
  if (m) return m[1].toUpperCase();
  m = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/i.exec(c);
  if (m) return (m[1] + m[1] + m[2] + m[2] + m[3] + m[3]).toUpperCase();
  m = /^rgba?\(\s*([\d.]+)\s*[,\s]\s*([\d.]+)\s*[,\s]\s*([\d.]+)/i.exec(c);
  if (m) return [m[1], m[2], m[3]].map((v) => hex2(Math.min(255, Number(v)))).join("").toUpperCase();
  return null;
}

/** A run's CSS font size in points, or null. */
export function fontSizePt(size: string | undefined): number | null {
  if (!size) return null;
  const m = /^(\d+(?:\.\d+)?)\s*(px|rem|pt)?$/i.exec(size.trim());
  if (!m) return null;
  const n = Number(m[1]);
  const unit = (m[2] ?? "").toLowerCase();
  if (unit === "px") return n * 0.75;
  if (unit === "rem") return n * 12;
  return n;
}
