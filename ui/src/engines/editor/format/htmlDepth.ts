// How deep an HTML text's elements nest, read from its tags without
// building it: the browser's own parser takes quadratic time past 512
// levels (half a minute for 100,000), and the importer flattens markup past
// its own depth to text, so a document nested deeper than this bound is not
// opened at all. The scan follows the parser where documents commonly lean
// on it: void elements, self-closed elements in SVG and MathML, and the end
// tags a new paragraph, list item, cell or row implies.
export const MAX_IMPORT_DEPTH = 180;

const VOID = new Set(["area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"]);
// Their content is text up to their end tag.
const RAW_TEXT = new Set(["script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript", "plaintext"]);
const FOREIGN = new Set(["svg", "math"]);
// A start tag of one of these closes an open paragraph.
const CLOSES_P = new Set([
  "address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl", "fieldset", "figcaption", "figure",
  "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "li", "dd", "dt", "main", "menu", "nav", "ol", "p",
  "pre", "section", "summary", "table", "ul",
]);
const P = new Set(["p"]);
const P_SCOPE = new Set(["button", "table", "td", "th", "caption", "template", "object", "applet", "marquee", "html"]);
// A start tag closes an open element of the same group, up to the group's container.
const IMPLIED: Record<string, { same: Set<string>; scope: Set<string> }> = {};
function implies(names: string[], same: string[], scope: string[]) {
  for (const n of names) IMPLIED[n] = { same: new Set(same), scope: new Set(scope) };
}
implies(["li"], ["li"], ["ul", "ol", "menu"]);
implies(["dd", "dt"], ["dd", "dt"], ["dl"]);
implies(["option"], ["option"], ["select", "datalist"]);
implies(["optgroup"], ["optgroup", "option"], ["select"]);
implies(["tr"], ["tr", "td", "th"], ["table", "thead", "tbody", "tfoot"]);
implies(["td", "th"], ["td", "th"], ["tr", "table"]);
implies(["thead", "tbody", "tfoot"], ["thead", "tbody", "tfoot", "tr", "td", "th"], ["table"]);

const NAME = /[A-Za-z][^\s/>]*/y;

// The index of the ">" that ends the tag whose attributes start at `from`; quoted values may hold ">".
function tagEnd(html: string, from: number): number {
  let quote = "";
  for (let i = from; i < html.length; i++) {
    const c = html[i];
    if (quote) {
      if (c === quote) quote = "";
    } else if (c === '"' || c === "'") quote = c;
    else if (c === ">") return i;
  }
  return -1;
}

/** True when some element of the text nests deeper than `limit` levels. */
export function htmlNestsDeeperThan(html: string, limit: number = MAX_IMPORT_DEPTH): boolean {
  const stack: string[] = [];
  let foreign = 0;
  // Closes the open elements of `same` (and what stands inside them) down to the nearest `scope`.
  const closeUpTo = (same: Set<string>, scope: Set<string>) => {
    let cut = -1;
    for (let k = stack.length - 1; k >= 0 && !scope.has(stack[k]); k--) if (same.has(stack[k])) cut = k;
    if (cut !== -1) stack.length = cut;
  };
  for (let i = html.indexOf("<"); i !== -1; i = html.indexOf("<", i)) {
    if (html.startsWith("<!--", i)) {
      const end = html.indexOf("-->", i + 4);
      if (end === -1) return false;
      i = end + 3;
      continue;
    }
    const closing = html[i + 1] === "/";
    NAME.lastIndex = i + (closing ? 2 : 1);
    const match = NAME.exec(html);
    if (!match) {
      // "<!doctype", "<?xml" and a bare "<" in text.
      i++;
      continue;
    }
    const end = tagEnd(html, NAME.lastIndex);
    if (end === -1) return false;
    const name = match[0].toLowerCase();
    i = end + 1;
    if (closing) {
      const at = stack.lastIndexOf(name);
      if (at !== -1) {
        if (FOREIGN.has(name)) foreign = stack.slice(0, at).filter((n) => FOREIGN.has(n)).length;
        stack.length = at;
      }
      continue;
    }
    if (foreign === 0) {
      if (VOID.has(name)) continue;
      if (CLOSES_P.has(name)) closeUpTo(P, P_SCOPE);
      const implied = IMPLIED[name];
      if (implied) closeUpTo(implied.same, implied.scope);
      if (RAW_TEXT.has(name)) {
        const close = new RegExp(`</${name}`, "gi");
        close.lastIndex = i;
        if (!close.exec(html)) return false;
        i = close.lastIndex - name.length - 2;
        continue;
      }
    } else if (html[end - 1] === "/") {
      // Inside SVG and MathML "/>" ends the element.
      continue;
    }
    if (FOREIGN.has(name)) foreign++;
    stack.push(name);
    if (stack.length > limit) return true;
  }
  return false;
}
