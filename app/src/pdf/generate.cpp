/*
 * Produces the whole PDF in memory and writes it to disk as the last step, so a failed render does
 * not touch the output file. Fonts are loaded first, so without a usable font no folder is created
 * either.
 */
#include "pdf/generate.h"

#include <system_error>

#include "pdf/blocks.h"
#include "pdf/engine/pdf_engine.h"
#include "platform/write_file.h"

namespace lumra::pdf {

Status generate_pdf(std::string_view title, std::string_view content, const std::filesystem::path& output,
                    const std::vector<FontCandidate>& fonts) {
  auto family = load_font_family(fonts);
  if (!family) return std::unexpected(family.error());
  // A bare name such as "out.pdf" has no parent path, so there is no folder to create.
  if (output.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(output.parent_path(), ec);
    if (ec) return fail(ec.message());
  }
  const auto& engine = pdf_engine();
  if (!engine) return fail("Failed to render PDF: " + engine.error());
  auto pdf = (*engine)->render(title, pdf_blocks(title, content), *family);
  if (!pdf) return fail("Failed to render PDF: " + pdf.error());
  if (auto written = platform::write_file_whole(output, *pdf); !written) {
    return fail("Failed to render PDF: " + written.error());
  }
  return {};
}

Status generate_pdf(std::string_view title, std::string_view content, const std::filesystem::path& output) {
  return generate_pdf(title, content, output, default_font_candidates());
}

}  // namespace lumra::pdf
