// Reading the few style declarations the exports use from a style attribute.

/** Declarations of a style attribute, property names in lower case, empty values left out. */
export function styleDeclarations(style: string | null): Map<string, string> {
  const out = new Map<string, string>();
  if (!style) return out;
  for (const part of style.split(";")) {
    const colon = part.indexOf(":");
    if (colon < 0) continue;
    const name = part.slice(0, colon).trim().toLowerCase();
    const value = part.slice(colon + 1).trim();
    if (name !== "" && value !== "") out.set(name, value);
  }
  return out;
}

/** A px length such as "24px", or null. */
export function pxValue(text: string | undefined): number | null {
  if (text === undefined) return null;
  const m = /^(-?\d+(?:\.\d+)?)px$/i.exec(text.trim());
  return m ? Number(m[1]) : null;
}
