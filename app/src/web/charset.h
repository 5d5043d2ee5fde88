#pragma once
// A fetched body turned into UTF-8 text by the charset its Content-Type
// names (UTF-8 when it names none or one unknown), never failing: bytes
// that do not decode become U+FFFD.
#include <string>
#include <string_view>

namespace lumra::web {

std::string decode_body(std::string_view bytes, std::string_view content_type);

// The charset parameter of a Content-Type, lower-cased and unquoted; empty
// when there is none.
std::string charset_of(std::string_view content_type);

}  // namespace lumra::web
