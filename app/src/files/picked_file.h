#pragma once
// The text of a file the user picked, from the bytes the page read out of
// it (over the loopback bridge the page has no path to hand over). The
// pick is the user's grant, so the sandbox's folder rule does not apply.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace lumra::files {

// The most bytes a picked file may hold: 25 MiB.
inline constexpr std::size_t kMaxPickedFileBytes = 25u << 20;

// Reads the file as read_file does: a name ending in ".pdf" (any case)
// through the PDF extractor, any other file as UTF-8 text, whole. Errors:
// "base64 decode failed: {}", "File too large: {n} bytes (max 25 MB)",
// "File appears to be binary" (a NUL byte), "Cannot read file: stream did
// not contain valid UTF-8", "Could not extract PDF text: {}".
Result<std::string> picked_file_text(std::string_view bytes_base64, std::string_view file_name);

}  // namespace lumra::files
