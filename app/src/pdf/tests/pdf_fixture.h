#pragma once
// PDFs made by the tests (with cairo directly) and poppler read-backs.
#include <filesystem>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"

namespace lumra::pdf::testing {

using lumra::testing::TempDir;

// A PDF with one page per entry; an empty entry makes a blank page.
void write_pages_pdf(const std::filesystem::path& file, const std::vector<std::string>& pages);

struct Word {
  std::string text;
  double font_size;
  int page;
};

// Every word poppler finds, with its font size and page index.
std::vector<Word> read_words(const std::filesystem::path& file);
int page_count(const std::filesystem::path& file);
std::string pdf_title(const std::filesystem::path& file);

}  // namespace lumra::pdf::testing
