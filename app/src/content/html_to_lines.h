#pragma once
// Stored document content turned into the plain heading/bullet lines that
// the PDF writer lays out, so an export shows the text and not its markup.
#include <string>
#include <string_view>

namespace lumra::content {

// Document HTML as lines: h1..h3 become "# ", "## ", "### " lines, list
// items "- " lines, paragraphs and other blocks their own lines followed by
// a blank line; tags are dropped, character references decoded, scripts,
// styles and comments skipped.
std::string html_to_lines(std::string_view html);

// Any stored or model-written content as export lines: editor JSON is
// rendered first, HTML is converted, anything else (plain text, Markdown
// headings and bullets) is kept as written.
std::string document_text_for_export(std::string_view content);

// Decodes one character reference starting at `html[pos] == '&'`; on success
// appends the character(s) to `out`, moves `pos` past the reference and
// answers true. Unknown references answer false and leave `pos` alone.
bool decode_char_reference(std::string_view html, std::size_t& pos, std::string& out);

}  // namespace lumra::content
