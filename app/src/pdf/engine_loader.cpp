/*
 * Opens the embedded module on first use and keeps the outcome, so a failure is not retried.
 */
#include "pdf/engine/pdf_engine.h"
#include "platform/embedded_module.h"

namespace lumra::pdf {

const Result<const PdfEngine*>& pdf_engine() {
  static const Result<const PdfEngine*> engine =
      platform::open_embedded_api<PdfEngine>("lumra-pdf", pdf_engine_image(), kPdfEngineEntry);
  return engine;
}

}  // namespace lumra::pdf
