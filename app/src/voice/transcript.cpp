/*
 * Decodes the output to UTF-8, then walks it line by line and joins the lines that are not blank.
 */
#include "voice/transcript.h"

#include "common/text.h"

namespace lumra::voice {

std::string clean_transcript(std::string_view output) {
  // Owns the bytes that rest and line point into, so it must live through the loop.
  const std::string text = text::utf8_lossy(output);
  std::string_view rest = text;
  std::string joined;
  bool first = true;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (text::trim(line).empty()) continue;
    if (!first) joined += ' ';
    joined += line;
    first = false;
  }
  return std::string(text::trim(joined));
}

}  // namespace lumra::voice
