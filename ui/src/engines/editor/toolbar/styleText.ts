// The style text of a text run: CSS declarations joined by "; ". Setting a
// property replaces its declaration, so a size or colour set twice leaves
// one declaration.
import { styleDeclarations } from "../exportModel/styleText";

/**
 * `style` with `property` set to `value` (removed for null or ""): split on
 * ";", drop empty declarations and the property's own (names compared
 * without regard to case), append "property: value", join with "; ".
 */
export function rewriteStyle(style: string, property: string, value: string | null): string {
  const name = property.trim().toLowerCase();
  const kept = style
    .split(";")
    .map((d) => d.trim())
    .filter((d) => d !== "" && d.slice(0, Math.max(0, d.indexOf(":"))).trim().toLowerCase() !== name);
  if (value !== null && value.trim() !== "") kept.push(`${property}: ${value.trim()}`);
  return kept.join("; ");
}

/** The value of one declaration of the style text, or "" without it. */
export function styleValue(style: string, property: string): string {
  return styleDeclarations(style).get(property.toLowerCase()) ?? "";
}
