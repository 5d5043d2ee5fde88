// The PDF renderer, loaded when the first PDF preview opens. Its worker is
// one of the interface's own files; nothing is fetched from elsewhere, and
// the renderer is told not to compile code at run time (the page's content
// policy has no 'unsafe-eval').
import type { PDFDocumentProxy } from "pdfjs-dist";

export type PdfDocument = Pick<PDFDocumentProxy, "numPages" | "getPage" | "destroy">;

export interface PdfOpening {
  promise: Promise<PdfDocument>;
  cancel(): void;
}

let renderer: Promise<typeof import("pdfjs-dist")> | null = null;

function loadRenderer(): Promise<typeof import("pdfjs-dist")> {
  renderer ??= import("pdfjs-dist").then((pdfjs) => {
    if (!pdfjs.GlobalWorkerOptions.workerPort) {
      pdfjs.GlobalWorkerOptions.workerPort = new Worker(new URL("./pdfWorker.ts", import.meta.url), { type: "module" });
    }
    return pdfjs;
  });
  renderer.catch(() => {
    renderer = null;
  });
  return renderer;
}

export function openPdf(bytes: Uint8Array): PdfOpening {
  let cancelled = false;
  let destroy: (() => void) | null = null;
  const promise = loadRenderer().then((pdfjs) => {
    if (cancelled) throw new Error("cancelled");
    const task = pdfjs.getDocument({ data: bytes, isEvalSupported: false, enableXfa: false, stopAtErrors: false });
    destroy = () => void task.destroy();
    return task.promise;
  });
  return {
    promise,
    cancel() {
      cancelled = true;
      destroy?.();
    },
  };
}
