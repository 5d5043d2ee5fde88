/*
 * Makes simple PDFs with cairo and reads PDFs back with poppler, independently of the generator
 * being tested. The read-back helpers open the file anew on each call, so they see what is on disk
 * at that moment.
 */
#include "pdf/tests/pdf_fixture.h"

#include <cairo-pdf.h>
#include <poppler-document.h>
#include <poppler-page.h>

#include <memory>
#include <stdexcept>

namespace lumra::pdf::testing {

void write_pages_pdf(const std::filesystem::path& file, const std::vector<std::string>& pages) {
  // The size is in points: 595 by 842 is A4 rounded to whole points.
  cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), 595, 842);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  for (const std::string& text : pages) {
    if (!text.empty()) {
      cairo_move_to(cr, 72, 100);
      cairo_show_text(cr, text.c_str());
    } else {
      // A page with a drawing but no text: what a scanned page looks like.
      cairo_rectangle(cr, 100, 100, 50, 50);
      cairo_fill(cr);
    }
    // Ends the page and starts the next one; without it all entries would be drawn on top of each
    // other.
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing writes the end of the document, so the file is complete before the caller reads it.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
}

namespace {
// Poppler returns null for a file it cannot load. Throwing here spares the callers a check and
// makes the test fail with the path.
std::unique_ptr<poppler::document> open(const std::filesystem::path& file) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(file.string()));
  if (!doc) throw std::runtime_error("poppler cannot open " + file.string());
  return doc;
}
// The bytes come without a terminating zero, so the string is built from the range.
std::string utf8(const poppler::ustring& text) {
  const auto bytes = text.to_utf8();
  return {bytes.begin(), bytes.end()};
}
}  // namespace

std::vector<Word> read_words(const std::filesystem::path& file) {
  auto doc = open(file);
  std::vector<Word> words;
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    // Font details are collected only on request; get_font_size below depends on this flag.
    for (const auto& box : page->text_list(poppler::page::text_list_include_font)) {
      words.push_back({utf8(box.text()), box.get_font_size(), i});
    }
  }
  return words;
}

int page_count(const std::filesystem::path& file) { return open(file)->pages(); }

// The temporary document lives until the end of the full expression, so the title is copied out
// before it is freed.
std::string pdf_title(const std::filesystem::path& file) { return utf8(open(file)->get_title()); }

}  // namespace lumra::pdf::testing
