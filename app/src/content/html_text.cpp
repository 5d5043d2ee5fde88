/*
 * Builds small pieces of HTML text for the document tools. The three public escapes share one loop
 * and differ only in the level they pass, which decides which quotes are replaced. Joining and
 * cutting return a new string, so no result points into its arguments.
 */
#include "content/html_text.h"

#include "common/text.h"

namespace lumra::content {
namespace {

enum class Escape { kText, kQuote, kAttr };

// Works in one pass, so an inserted reference is never escaped again. Input that is already
// escaped is, though: "&amp;" comes out as "&amp;amp;".
std::string escape(std::string_view text, Escape level) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (level == Escape::kText) out += c; else out += "&quot;";
        break;
      case '\'':
        if (level == Escape::kAttr) out += "&#39;"; else out += c;
        break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string html_text_escape(std::string_view text) { return escape(text, Escape::kText); }
std::string html_quote_escape(std::string_view text) { return escape(text, Escape::kQuote); }
std::string html_attr_escape(std::string_view text) { return escape(text, Escape::kAttr); }

std::string append_doc_html(std::string_view existing, std::string_view addition,
                            std::string_view position, bool new_page) {
  existing = text::trim(existing);
  addition = text::trim(addition);
  if (existing.empty()) return std::string(addition);
  if (addition.empty()) return std::string(existing);
  const std::string separator =
      new_page ? "\n" + std::string(kPageBreak) + "\n" : std::string("\n\n");
  if (position == "beginning") {
    return std::string(addition) + separator + std::string(existing);
  }
  return std::string(existing) + separator + std::string(addition);
}

std::string char_safe_truncate(std::string_view text, std::size_t max_chars) {
  // `pos` is a byte offset while `max_chars` counts characters. An offset at or past the end means
  // nothing is cut, so no ellipsis is added.
  const std::size_t pos = text::byte_offset_of_char(text, max_chars);
  if (pos >= text.size()) return std::string(text);
  return std::string(text.substr(0, pos)) + "\u2026";
}

}  // namespace lumra::content
