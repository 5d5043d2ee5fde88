#pragma once
// Text of a PDF file, page by page, for the file tools.
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace lumra::pdf {

// The text of every page that has some, pages after the first joined by
// "\n\n--- Page {n} ---\n\n" (n counts blank pages too). Extraction stops
// quietly at the first page that cannot be read. Errors: "Failed to open
// PDF {path}: {reason}" and, with no text at all, "No text content found in
// PDF (may be scanned/image-only)".
Result<std::string> extract_text(const std::filesystem::path& path);

// The same from a file already open for reading (read from its current
// offset); `shown_path` names it in the error texts.
Result<std::string> extract_text(int fd, const std::filesystem::path& shown_path);

// The same from the file's bytes held in memory (a file the page sent).
Result<std::string> extract_text_from_bytes(std::vector<char> bytes, const std::filesystem::path& shown_path);

}  // namespace lumra::pdf
