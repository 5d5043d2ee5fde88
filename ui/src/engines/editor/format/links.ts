// Which link targets a document keeps. A stored or pasted link is opened by
// a click in the application's own window, so only web, mail and in-page
// targets survive; anything else (javascript:, data:, file:, ...) loses the
// link and keeps its text.

// Browsers drop these before reading a scheme, so "java\tscript:" still runs.
const IGNORED = /[\u0000-\u0020\u007f-\u009f]/g;

export function isSafeLinkUrl(url: unknown): url is string {
  if (typeof url !== "string") return false;
  const bare = url.replace(IGNORED, "");
  if (bare === "") return false;
  if (bare.startsWith("#")) return true;
  const scheme = /^([a-z][a-z0-9+.\-]*):/i.exec(bare);
  if (!scheme) return false;
  const name = scheme[1].toLowerCase();
  return name === "http" || name === "https" || name === "mailto";
}

/**
 * Image sources a document may keep: web and relative addresses, saved
 * picture ids, and inline pictures. A script or file address is dropped.
 */
export function isKeptImageSrc(src: string): boolean {
  const bare = src.replace(IGNORED, "");
  const scheme = /^([a-z][a-z0-9+.\-]*):/i.exec(bare);
  if (!scheme) return true;
  const name = scheme[1].toLowerCase();
  if (name === "http" || name === "https") return true;
  return name === "data" && /^data:image\//i.test(bare);
}

export type ImageSourceKind = "inline" | "local" | "remote" | "none";

/** How a picture is drawn: inline and same-origin pictures load, a remote one is offered as a link. */
export function imageSourceKind(src: string, origin: string): ImageSourceKind {
  if (src === "" || !isKeptImageSrc(src)) return "none";
  if (/^data:image\//i.test(src)) return "inline";
  let url: URL;
  try {
    url = new URL(src, origin);
  } catch {
    return "none";
  }
  return url.origin === origin ? "local" : "remote";
}
