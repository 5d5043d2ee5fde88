#pragma once
// The PDF engines as a module of their own: poppler for reading, cairo,
// Pango and fontconfig for writing (some seventy system libraries) are
// loaded by the first PDF a run reads or writes, not at start.
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/blocks.h"
#include "pdf/fonts.h"
#include "common/result.h"

namespace lumra::pdf {

// What the module hands out.
struct PdfEngine {
  // The text of the PDF in `data` as extract_text() answers it; `data` is
  // the file's bytes or the reason they could not be read, `shown_path`
  // names the file in the error texts.
  Result<std::string> (*text_of)(const Result<std::vector<char>>& data, const std::filesystem::path& shown_path);
  // load_font_family() of fonts.h.
  Result<FontFamily> (*load_font_family)(const std::vector<FontCandidate>& candidates);
  // The bytes of an A4 PDF showing `blocks` in `family`, titled `title` in
  // its metadata; the error is the drawing library's reason.
  Result<std::string> (*render)(std::string_view title, const std::vector<Block>& blocks, const FontFamily& family);
};

// The exported symbol: `const PdfEngine* lumra_pdf_engine()`.
inline constexpr const char* kPdfEngineEntry = "lumra_pdf_engine";

// The module's bytes, carried by the executable (lumra_pdf_engine_image).
std::span<const std::byte> pdf_engine_image();

// The module, opened on the first call; the error says why it could not be.
const Result<const PdfEngine*>& pdf_engine();

}  // namespace lumra::pdf
