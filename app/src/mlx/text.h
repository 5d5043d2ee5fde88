#pragma once
// Small text helpers the runtime needs for child output, stream events and
// environment values: UTF-8 checks, lossy decoding and Unicode-aware trim.
#include <string>
#include <string_view>

namespace lumra::mlx {

bool is_valid_utf8(std::string_view bytes);

// Invalid sequences become U+FFFD, one per maximal invalid subpart.
std::string utf8_lossy(std::string_view bytes);

// Trims characters with the Unicode White_Space property at both ends.
// Assumes valid UTF-8 (anything else is left as it is).
std::string_view trim_unicode(std::string_view text);

// The system's text for an errno value with its number, as the runtime's
// file errors read: "No space left on device (os error 28)".
std::string os_error_text(int code);

}  // namespace lumra::mlx
