// Stored or pasted markup parsed without a trace in the page. A parsed
// document is inert (nothing in it runs or loads), but the browser checks an
// event-handler attribute against the page's content policy the moment an
// element gets one, even in such a document, and reports a refusal for each.
// So handler attributes are renamed before parsing: none of the readers
// uses them, and an element never gets one.

// Quick test, so most markup is not walked: a name beginning with "on" that
// is followed by a value, by the tag's end or by a further attribute.
const ANY_HANDLER = /[\s/"']on[a-z]+(?:\s*[=/>]|\s+[a-z-]+\s*[=/>])/i;
const PREFIX = "data-lumra-inert-";
// Elements whose content the parser reads as text up to their end tag: what reads like a tag in there is text.
const RAW_TEXT = new Set(["script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "plaintext"]);

const isSpace = (c: number) => c === 32 || c === 9 || c === 10 || c === 12 || c === 13;
const isLetter = (c: number) => (c | 32) >= 97 && (c | 32) <= 122;

/**
 * The markup with every attribute whose name begins with "on" renamed.
 * Tags are read as the parser reads them: a quoted value may hold ">" or
 * what looks like an attribute (kept as it is), and comments and raw text
 * are passed over.
 */
export function withoutHandlers(html: string): string {
  if (!ANY_HANDLER.test(html)) return html;
  const n = html.length;
  let lower: string | null = null;
  const parts: string[] = [];
  let copied = 0;
  let i = 0;
  while (i < n) {
    const lt = html.indexOf("<", i);
    if (lt < 0) break;
    i = lt + 1;
    if (html.startsWith("!--", i)) {
      const end = html.indexOf("-->", i + 3);
      i = end < 0 ? n : end + 3;
      continue;
    }
    const endTag = html.charCodeAt(i) === 47; // "/"
    if (!isLetter(html.charCodeAt(endTag ? i + 1 : i))) continue;
    let j = endTag ? i + 1 : i;
    while (j < n && !isSpace(html.charCodeAt(j)) && html[j] !== "/" && html[j] !== ">") j++;
    const name = html.slice(endTag ? i + 1 : i, j).toLowerCase();
    for (;;) {
      while (j < n && (isSpace(html.charCodeAt(j)) || html[j] === "/")) j++;
      if (j >= n || html[j] === ">") break;
      const start = j;
      j++; // an attribute's name may begin with "="
      while (j < n && !isSpace(html.charCodeAt(j)) && html[j] !== "/" && html[j] !== ">" && html[j] !== "=") j++;
      if (j - start > 2 && (html.charCodeAt(start) | 32) === 111 && (html.charCodeAt(start + 1) | 32) === 110) {
        parts.push(html.slice(copied, start), PREFIX);
        copied = start;
      }
      let k = j;
      while (k < n && isSpace(html.charCodeAt(k))) k++;
      if (html[k] !== "=") continue;
      k++;
      while (k < n && isSpace(html.charCodeAt(k))) k++;
      const quote = html[k];
      if (quote === '"' || quote === "'") {
        const close = html.indexOf(quote, k + 1);
        k = close < 0 ? n : close + 1;
      } else {
        while (k < n && !isSpace(html.charCodeAt(k)) && html[k] !== ">") k++;
      }
      j = k;
    }
    i = j + 1;
    if (!endTag && RAW_TEXT.has(name)) {
      lower ??= html.toLowerCase();
      const end = lower.indexOf(`</${name}`, i);
      i = end < 0 ? n : end;
    }
  }
  parts.push(html.slice(copied));
  return parts.join("");
}

/**
 * Serialized markup without the renamed handler attributes. The browser's
 * serializer writes every attribute value in double quotes, a quote inside
 * it as a reference, so each one is found whole.
 */
export function withoutRenamedHandlers(serialized: string): string {
  return serialized.includes("data-lumra-inert-") ? serialized.replace(/\sdata-lumra-inert-on[^\s="]*="[^"]*"/gi, "") : serialized;
}

/** The HTML parsed into a document of its own, its handler attributes renamed. */
export function parseInertHtml(html: string): Document {
  return new DOMParser().parseFromString(withoutHandlers(html), "text/html");
}
