// The PDF renderer's worker, bundled with the interface's own assets and
// started as a module worker from the page's origin.
import "pdfjs-dist/build/pdf.worker.min.mjs";
