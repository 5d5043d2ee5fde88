// DOCX files converted to HTML for the preview. The HTML comes from a file
// of the user's and is shown in a page that can call the backend, so it is
// sanitised: no scripts, handlers, forms or styles, pictures only when they
// are carried inside the file, links only to web and mail addresses.
import type { DOMPurify } from "dompurify";

import { isSafeLinkUrl } from "../engines/editor/format/links";
import type { DocxAnswer, DocxRequest } from "./docxWorker";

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

// A worker that has not answered by then is stopped: nothing a file holds
// keeps the preview busy for longer.
export const DOCX_TIME_LIMIT_MS = 30_000;
export const DOCX_TOO_SLOW = `The preview took longer than ${DOCX_TIME_LIMIT_MS / 1000} seconds and was stopped.`;
export const DOCX_CANCELLED = "The preview was closed.";

function convertInWorker(bytes: Uint8Array, signal?: AbortSignal): Promise<string> {
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL("./docxWorker.ts", import.meta.url));
    const finish = () => {
      clearTimeout(timer);
      signal?.removeEventListener("abort", cancel);
      worker.terminate();
    };
    const fail = (message: string) => {
      finish();
      reject(new Error(message));
    };
    const cancel = () => fail(DOCX_CANCELLED);
    const timer = setTimeout(() => fail(DOCX_TOO_SLOW), DOCX_TIME_LIMIT_MS);
    signal?.addEventListener("abort", cancel);
    worker.onmessage = (event: MessageEvent<DocxAnswer>) => {
      finish();
      if (event.data.ok) resolve(event.data.html);
      else reject(new Error(event.data.error));
    };
    worker.onerror = (event) => fail(event.message || "The DOCX converter stopped.");
    worker.postMessage({ bytes } satisfies DocxRequest);
  });
}

async function convertInPage(bytes: Uint8Array): Promise<string> {
  const [{ convertDocx }, { default: mammoth }] = await Promise.all([import("./docxConvert"), import("mammoth/mammoth.browser.min.js")]);
  return convertDocx(bytes, mammoth);
}

/** The file's sanitised HTML; the checks and the conversion run off the page's thread. */
export async function docxToHtml(bytes: Uint8Array, signal?: AbortSignal): Promise<string> {
  const html = typeof Worker === "function" ? await convertInWorker(bytes, signal) : await convertInPage(bytes);
  return sanitizeDocxHtml(html);
}
