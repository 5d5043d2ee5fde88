// The entry point of the PDF engine module; everything else in it stays hidden.
#include "pdf/engine/engine_parts.h"

extern "C" __attribute__((visibility("default"))) const lumra::pdf::PdfEngine* lumra_pdf_engine() {
  using namespace lumra::pdf;
  static const PdfEngine module{&engine::text_of, &engine::load_font_family, &engine::render};
  return &module;
}
