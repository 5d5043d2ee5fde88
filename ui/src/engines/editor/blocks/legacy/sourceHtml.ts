// The original markup of a legacy block, made safe to show: stored HTML
// may have come from the web, and this page can call every backend command,
// so no script, form, frame or style survives, and links lose their targets
// (a press would lead the application window away). Nothing in it is
// fetched from elsewhere either (a picture would tell its server that the
// document was opened): only pictures carried inline or by this
// application stay.
import type { DOMPurify } from "dompurify";

import { imageSourceKind } from "../../format/links";

let purifier: DOMPurify | null = null;

async function sourcePurifier(): Promise<DOMPurify> {
  if (purifier) return purifier;
  const { default: createDOMPurify } = await import("dompurify");
  // An instance of its own: its hook must not reach the other sanitisers.
  const p = createDOMPurify(window);
  p.addHook("afterSanitizeAttributes", (node) => {
    const el = node as Element;
    if (el.tagName !== "IMG") return;
    const kind = imageSourceKind(el.getAttribute("src") ?? "", window.location.origin);
    if (kind !== "inline" && kind !== "local") el.remove();
  });
  purifier = p;
  return p;
}

export async function safeSourceHtml(html: string): Promise<string> {
  const p = await sourcePurifier();
  return p.sanitize(html, {
    USE_PROFILES: { html: true },
    FORBID_TAGS: [
      "style", "form", "input", "button", "textarea", "select", "iframe", "object", "embed", "link", "meta", "base",
      "video", "audio", "source", "track", "picture",
    ],
    FORBID_ATTR: ["href", "xlink:href", "action", "formaction", "srcset", "style", "background", "poster", "ping"],
  });
}
