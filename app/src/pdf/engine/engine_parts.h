#pragma once
// The module's functions, one file each (poppler_text.cpp, font_files.cpp,
// cairo_pages.cpp), gathered in pdf_engine.cpp.
#include "pdf/engine/pdf_engine.h"

namespace lumra::pdf::engine {

Result<std::string> text_of(const Result<std::vector<char>>& data, const std::filesystem::path& shown_path);
Result<FontFamily> load_font_family(const std::vector<FontCandidate>& candidates);
Result<std::string> render(std::string_view title, const std::vector<Block>& blocks, const FontFamily& family);

}  // namespace lumra::pdf::engine
