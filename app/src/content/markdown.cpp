/*
 * Converts model output to document HTML through the md4c library. `normalize_doc_content` decides
 * whether conversion is needed and `markdown_to_html` does it, with `append_output` collecting the
 * pieces md4c hands out into one string.
 */
#include "content/markdown.h"

#include <md4c-html.h>

#include <algorithm>
#include <array>

#include "common/text.h"

namespace lumra::content {
namespace {

// md4c may call this several times, with pieces that are not null-terminated, so `size` must be
// used. `userdata` is the output string given to md_html.
void append_output(const MD_CHAR* text, MD_SIZE size, void* userdata) {
  static_cast<std::string*>(userdata)->append(text, size);
}

bool looks_like_html(std::string_view content) {
  static constexpr std::array<std::string_view, 15> kMarkers = {
      "</", "<h1", "<h2", "<h3", "<p", "<strong", "<em", "<ul",
      "<ol", "<li", "<a ", "<pre", "<code", "<table", "<img"};
  return std::ranges::any_of(kMarkers, [&](std::string_view m) {
    return content.find(m) != std::string_view::npos;
  });
}

bool is_markdown_format(std::string_view format) {
  const std::string lower = text::ascii_lower(format);
  return lower == "md" || lower == "markdown";
}

}  // namespace

std::string markdown_to_html(std::string_view markdown) {
  const std::string_view text = text::trim(markdown);
  if (text.empty()) return "";
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  // XHTML mode writes void elements as "<hr />" and "<br />", the form the
  // editor's importer and earlier stored documents use.
  md_html(text.data(), static_cast<MD_SIZE>(text.size()), append_output, &out,
          MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH, MD_HTML_FLAG_XHTML);
  return out;
}

std::string normalize_doc_content(std::string_view content, std::string_view format) {
  // An explicit Markdown format wins even when the text holds a tag; without it, one marker
  // anywhere is enough to keep the content unconverted.
  if (!is_markdown_format(format) && looks_like_html(content)) return std::string(content);
  return markdown_to_html(content);
}

}  // namespace lumra::content
