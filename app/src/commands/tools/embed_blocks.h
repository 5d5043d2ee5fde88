#pragma once
// The blocks the embed tools append to a document's HTML: a chart, a
// Mermaid diagram, a spreadsheet reference and a presentation card. Each
// begins with two line feeds and ends every line with one. Text from the
// model is escaped for the HTML around it ("&" and "<" inside the fenced
// blocks, every attribute-sensitive character in the presentation card),
// so it can never become markup; ordinary text comes out unchanged.
#include <string>
#include <string_view>

namespace lumra::tools {

// `labels` is split at "," and each trimmed piece written as a JSON
// string; `values` is written as given.
std::string chart_block(std::string_view chart_type, std::string_view title, std::string_view labels,
                        std::string_view values);
std::string diagram_block(std::string_view title, std::string_view mermaid);
std::string spreadsheet_block(std::string_view spreadsheet_id, std::string_view title);
std::string presentation_block(std::string_view presentation_id, std::string_view title);

// The number of pieces of `values` split at "," (an empty text is one).
std::size_t chart_point_count(std::string_view values);

}  // namespace lumra::tools
