#pragma once
// A simple A4 PDF from a title and plain lines of text (see blocks.h),
// laid out with Pango and written with cairo.
#include <filesystem>
#include <string_view>
#include <vector>

#include "pdf/fonts.h"
#include "common/result.h"

namespace lumra::pdf {

// Page setup in PDF points (1/72 inch): A4 portrait, margins 30 mm at top
// and bottom and 20 mm at the sides.
inline constexpr double kMillimetre = 72.0 / 25.4;
inline constexpr double kPageWidth = 210 * kMillimetre;
inline constexpr double kPageHeight = 297 * kMillimetre;
inline constexpr double kMarginTopBottom = 30 * kMillimetre;
inline constexpr double kMarginSides = 20 * kMillimetre;

// Font sizes in points: body text, title, headings of levels 1 to 3.
inline constexpr double kBodySize = 11;
inline constexpr double kTitleSize = 18;
inline constexpr double kHeadingSizes[3] = {16, 14, 12};

// Writes (creating or replacing) the PDF at `output`, its folders created
// as needed. The file is written whole or not at all: a failure leaves any
// earlier file at that path as it was. Errors: "No usable font found: {}",
// the system's message for a folder that cannot be made, "Failed to render
// PDF: {}".
Status generate_pdf(std::string_view title, std::string_view content, const std::filesystem::path& output);

// As generate_pdf with a chosen list of font candidates.
Status generate_pdf(std::string_view title, std::string_view content, const std::filesystem::path& output,
                    const std::vector<FontCandidate>& fonts);

}  // namespace lumra::pdf
