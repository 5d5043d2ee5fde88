#pragma once
// The interface editor's JSON document format rendered as document HTML.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumra::content {

// True when the text is an editor JSON document: an object whose `root`
// member is an object of `type` "root".
bool is_lexical_json(std::string_view content);

// The document as HTML; pages are separated by page-break elements. Text
// that is not an editor document renders as "".
std::string lexical_json_to_html(std::string_view json);

// Appends one node to `out`. While `in_item` is true, paragraphs lose their
// <p> element (inside list items, headings and paragraphs).
void render_lexical_node(const nlohmann::json& node, std::string& out, bool in_item);

// The node's `children` array, or an empty array.
const nlohmann::json& render_lexical_children(const nlohmann::json& node);

}  // namespace lumra::content
