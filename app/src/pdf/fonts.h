#pragma once
// The font family of generated PDFs: four TrueType faces (Regular, Bold,
// Italic, BoldItalic) from a system font folder, the first candidate whose
// four files all load.
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace lumra::pdf {

struct FontCandidate {
  std::filesystem::path folder;
  std::string family;  // file names "{family}-{Face}.ttf"
  // Face file names when they do not follow that pattern (DejaVu says
  // "Oblique"); empty means the pattern.
  std::vector<std::string> face_files;
};

struct FontFamily {
  std::string name;  // the family name inside the files, for the layout engine
  std::vector<std::filesystem::path> files;  // Regular, Bold, Italic, BoldItalic
};

// The macOS folders first, as on the original platform, then the Liberation
// and DejaVu families that the set-up script installs on Linux.
std::vector<FontCandidate> default_font_candidates();

// Loads the first candidate whose four files are all readable TrueType
// fonts. Each failure is "Failed to open font file {path}"; when every
// candidate fails, "No usable font found: {last failure}".
Result<FontFamily> load_font_family(const std::vector<FontCandidate>& candidates);

}  // namespace lumra::pdf
