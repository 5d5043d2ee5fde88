#pragma once
// HTML character references (named and numeric) decoded the way a browser
// reads them: the longest known name wins, a few legacy names work without
// their ";", numeric values outside Unicode become U+FFFD and the C1 range
// maps through Windows-1252.
#include <cstddef>
#include <string>
#include <string_view>

namespace lumra::content {

// Where the text stood in the page. Inside an attribute value a name that
// lacks its ";" and is followed by "=" or a letter or digit stays as it is,
// so a link such as "?a=1&copy=2" keeps its query.
enum class RefContext { kText, kAttribute };

// Decodes the reference that starts at `text[pos] == '&'`: appends what it
// stands for to `out`, moves `pos` past it and answers true. A "&" that
// starts no reference answers false and leaves `pos` alone.
bool decode_one_reference(std::string_view text, std::size_t& pos, std::string& out,
                          RefContext context = RefContext::kText);

// The whole text with every reference decoded.
std::string decode_html_references(std::string_view text, RefContext context = RefContext::kText);

}  // namespace lumra::content
