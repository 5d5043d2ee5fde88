#pragma once
// What the model writes (Markdown or HTML) turned into stored document HTML.
#include <string>
#include <string_view>

namespace lumra::content {

// CommonMark with the table and strikethrough extensions and nothing else;
// inline HTML passes through. The text is trimmed first; blank gives "".
std::string markdown_to_html(std::string_view markdown);

// The stored HTML for content the model wrote. `format` "md"/"markdown" (any
// case) always converts; otherwise content that already looks like HTML is
// kept byte for byte and anything else is converted as Markdown.
std::string normalize_doc_content(std::string_view content, std::string_view format);

}  // namespace lumra::content
