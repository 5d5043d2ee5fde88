// The DOCX preview's worker: checking and converting a document can take
// seconds, and the page stays responsive meanwhile. A classic worker: the
// ZIP reader's scheduling needs one.
import mammoth from "mammoth/mammoth.browser.min.js";

import { convertDocx } from "./docxConvert";

export interface DocxRequest {
  bytes: Uint8Array;
}

export type DocxAnswer = { ok: true; html: string } | { ok: false; error: string };

const scope = self as unknown as { onmessage: ((e: MessageEvent<DocxRequest>) => void) | null; postMessage(answer: DocxAnswer): void };

scope.onmessage = (event) => {
  convertDocx(event.data.bytes, mammoth).then(
    (html) => scope.postMessage({ ok: true, html }),
    (err: unknown) => scope.postMessage({ ok: false, error: err instanceof Error ? err.message : String(err) }),
  );
};
