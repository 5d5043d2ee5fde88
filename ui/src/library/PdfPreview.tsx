// A PDF file drawn page by page, 700 px wide, one page under the other.
// Pages are drawn one at a time; a very long file shows its first pages.
import { useEffect, useRef, useState } from "react";

import { errorText } from "../services/saveWriter";
import { readItemBytes } from "./fileBytes";
import type { LibraryItem } from "./model";
import { openPdf, type PdfDocument } from "./pdfLoader";
import { PreviewFailed } from "./PreviewFailed";

export const PAGE_WIDTH = 700;
// Each drawn page holds a full canvas in memory.
export const MAX_PDF_PAGES = 50;

type PdfState = { status: "loading" } | { status: "failed"; error: string } | { status: "ready"; doc: PdfDocument };

function PdfPage({ doc, pageNumber }: { doc: PdfDocument; pageNumber: number }) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    let task: { cancel(): void } | null = null;
    let live = true;
    void doc.getPage(pageNumber).then((page) => {
      const canvas = canvasRef.current;
      if (!live || !canvas) return;
      const base = page.getViewport({ scale: 1 });
      const ratio = Math.min(window.devicePixelRatio || 1, 2);
      const viewport = page.getViewport({ scale: (PAGE_WIDTH / base.width) * ratio });
      canvas.width = Math.floor(viewport.width);
      canvas.height = Math.floor(viewport.height);
      canvas.style.width = `${PAGE_WIDTH}px`;
      canvas.style.height = `${Math.floor(viewport.height / ratio)}px`;
      const render = page.render({ canvas, viewport });
      task = render;
      render.promise.catch((err: unknown) => {
        if (live) console.error(`Failed to draw PDF page ${pageNumber}:`, err);
      });
    }, (err: unknown) => console.error(`Failed to read PDF page ${pageNumber}:`, err));
    return () => {
      live = false;
      task?.cancel();
    };
  }, [doc, pageNumber]);
  return <canvas ref={canvasRef} className="lib-pdf-page" data-page={pageNumber} aria-label={`Page ${pageNumber}`} role="img" />;
}

export function PdfPreview({ item }: { item: LibraryItem }) {
  const [state, setState] = useState<PdfState>({ status: "loading" });
  useEffect(() => {
    let live = true;
    let cancel: (() => void) | null = null;
    let opened: PdfDocument | null = null;
    setState({ status: "loading" });
    readItemBytes(item)
      .then((bytes) => {
        if (!live) throw new Error("cancelled");
        const opening = openPdf(bytes);
        cancel = opening.cancel;
        return opening.promise;
      })
      .then(
        (doc) => {
          opened = doc;
          if (live) setState({ status: "ready", doc });
          else void doc.destroy();
        },
        (err) => {
          if (!live) return;
          console.error("Failed to load PDF:", err);
          setState({ status: "failed", error: errorText(err) });
        },
      );
    return () => {
      live = false;
      cancel?.();
      void opened?.destroy();
    };
  }, [item]);

  if (state.status === "failed") return <PreviewFailed message="Failed to load PDF" error={state.error} />;
  if (state.status === "loading") return <p className="lib-preview-loading">Loading PDF...</p>;
  const shown = Math.min(state.doc.numPages, MAX_PDF_PAGES);
  return (
    <div className="lib-pdf" data-pages={state.doc.numPages}>
      {Array.from({ length: shown }, (_, i) => (
        <PdfPage key={i + 1} doc={state.doc} pageNumber={i + 1} />
      ))}
      {shown < state.doc.numPages && (
        <p className="lib-preview-note">
          Showing the first {shown} of {state.doc.numPages} pages
        </p>
      )}
    </div>
  );
}
