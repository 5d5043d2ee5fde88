// Font files checked with fontconfig.
#include "pdf/engine/engine_parts.h"

#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>

#include <array>

namespace lumra::pdf::engine {
namespace {

// The order is that of FontFamily::files and of face_files, and index 0 supplies the family name.
constexpr std::array<const char*, 4> kFaces = {"Regular", "Bold", "Italic", "BoldItalic"};

// The family name stored in a font file, or empty when it is no font.
std::string family_in_file(const std::filesystem::path& file) {
  int count = 0;
  FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count);
  if (pattern == nullptr) return "";
  // The string found belongs to the pattern, so it is copied into `name` before the pattern is
  // destroyed.
  FcChar8* family = nullptr;
  std::string name;
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr) {
    name = reinterpret_cast<const char*>(family);
  }
  FcPatternDestroy(pattern);
  return name;
}

}  // namespace

// Tries the candidates in order and starts each with an empty family, so faces of two candidates
// never mix. One unusable face rejects the whole candidate, and only the latest failure is kept
// for the final error.
Result<FontFamily> load_font_family(const std::vector<FontCandidate>& candidates) {
  std::string last_error = "no font candidates";
  for (const FontCandidate& candidate : candidates) {
    FontFamily family;
    bool complete = true;
    for (std::size_t i = 0; i < kFaces.size(); ++i) {
      // Explicit face names count only when there are exactly four. Otherwise the name is
      // composed: "LiberationSans" at index 3 gives "LiberationSans-BoldItalic.ttf".
      const std::string file_name = candidate.face_files.size() == kFaces.size()
                                        ? candidate.face_files[i]
                                        : candidate.family + "-" + kFaces[i] + ".ttf";
      const std::filesystem::path file = candidate.folder / file_name;
      const std::string name = family_in_file(file);
      if (name.empty()) {
        last_error = "Failed to open font file " + file.string();
        complete = false;
        break;
      }
      if (i == 0) family.name = name;
      family.files.push_back(file);
    }
    if (complete) return family;
  }
  return fail("No usable font found: " + last_error);
}

}  // namespace lumra::pdf::engine
