// DOCX files converted to HTML for the preview. The HTML comes from a file
// of the user's and is shown in a page that can call the backend, so it is
// sanitised: no scripts, handlers, forms or styles, pictures only when they
// are carried inside the file, links only to web and mail addresses.
import type { DOMPurify } from "dompurify";

import { isSafeLinkUrl } from "../editor/format/links";

let purifier: DOMPurify | null = null;

async function docxPurifier(): Promise<DOMPurify> {
  if (purifier) return purifier;
  const { default: createDOMPurify } = await import("dompurify");
  // An instance of its own: its hooks must not reach the other sanitisers.
  const p = createDOMPurify(window);
  p.addHook("afterSanitizeAttributes", (node) => {
    const el = node as Element;
    if (el.tagName === "IMG" && !/^data:image\//i.test(el.getAttribute("src") ?? "")) el.removeAttribute("src");
    if (el.tagName === "A") {
      if (!isSafeLinkUrl(el.getAttribute("href"))) el.removeAttribute("href");
      el.removeAttribute("target");
      el.setAttribute("rel", "noopener noreferrer");
    }
  });
  purifier = p;
  return p;
}

export async function sanitizeDocxHtml(html: string): Promise<string> {
  const p = await docxPurifier();
  return p.sanitize(html, {
    FORBID_TAGS: ["style", "form", "input", "button", "textarea", "select", "link", "meta", "base", "video", "audio", "source", "picture", "svg", "math"],
    FORBID_ATTR: ["style", "srcset", "action", "formaction", "poster", "background", "ping"],
  });
}

export async function docxToHtml(bytes: Uint8Array): Promise<string> {
  const { default: mammoth } = await import("mammoth/mammoth.browser.min.js");
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
  const { value } = await mammoth.convertToHtml({ arrayBuffer: buffer });
  return sanitizeDocxHtml(value);
}
