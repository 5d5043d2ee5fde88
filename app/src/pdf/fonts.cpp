/*
 * Lists the places to look for fonts and leaves the checking of the files to the PDF engine, which
 * is opened on demand. The order of the list is the order of preference. An engine that cannot be
 * opened is reported with the same prefix as a missing font.
 */
#include "pdf/fonts.h"

#include "pdf/engine/pdf_engine.h"

namespace lumra::pdf {

std::vector<FontCandidate> default_font_candidates() {
  return {
      {"/Library/Fonts/", "Arial", {}},
      {"/System/Library/Fonts/Supplemental/", "Courier New", {}},
      {"/System/Library/Fonts/", "Helvetica", {}},
      {"/usr/share/fonts/truetype/liberation2/", "LiberationSans", {}},
      {"/usr/share/fonts/truetype/liberation/", "LiberationSans", {}},
      {"/usr/share/fonts/truetype/dejavu/",
       "DejaVuSans",
       {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
  };
}

Result<FontFamily> load_font_family(const std::vector<FontCandidate>& candidates) {
  const auto& engine = pdf_engine();
  if (!engine) return fail("No usable font found: " + engine.error());
  return (*engine)->load_font_family(candidates);
}

}  // namespace lumra::pdf
