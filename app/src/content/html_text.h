#pragma once
// HTML text helpers shared by the document tools: escapes, the page-break
// join of two HTML pieces and a cut that never splits a character.
#include <cstddef>
#include <string>
#include <string_view>

namespace lumra::content {

// The element the editor splits pages at.
inline constexpr std::string_view kPageBreak = "<hr data-lumra-page-break>";

// "&", "<" and ">" as character references; nothing else changes.
std::string html_text_escape(std::string_view text);

// The text escape plus '"' as "&quot;" (link addresses, code languages).
std::string html_quote_escape(std::string_view text);

// The quote escape plus the apostrophe as "&#39;": safe inside either
// kind of attribute quotes.
std::string html_attr_escape(std::string_view text);

// Joins two pieces of document HTML, both trimmed. `position` "beginning"
// (exactly) puts the addition first; `new_page` separates them by a page
// break instead of a blank line. An empty side yields the other one.
std::string append_doc_html(std::string_view existing, std::string_view addition,
                            std::string_view position, bool new_page);

// The first `max_chars` characters followed by "…" when the text is longer;
// otherwise the text unchanged.
std::string char_safe_truncate(std::string_view text, std::size_t max_chars);

}  // namespace lumra::content
