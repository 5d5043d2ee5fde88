/*
 * Builds the text blocks that stand for a chart, diagram, spreadsheet or presentation inside a
 * document's HTML. The first three are fenced blocks between HTML comments: strings for JSON are
 * quoted first, then escaped as HTML text. The presentation card is plain HTML and uses the
 * attribute escape instead. The functions share no state and touch no document; the caller appends
 * what they return.
 */
#include "commands/tools/embed_blocks.h"

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "content/html_text.h"

namespace lumra::tools {
namespace {

// Inside a fenced block the text is HTML text: "&" and "<" are the two
// characters that could start a reference or an element there.
std::string html_text_safe(std::string_view text) {
  // Since ">" is left alone, a Mermaid arrow such as "A --> B" comes out unchanged. Escape a text
  // once only: a second pass would turn "&amp;" into "&amp;amp;".
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else out.push_back(c);
  }
  return out;
}

std::string json_string(std::string_view text) {
  // The result includes its quotes. The replace handler matters: by default `dump` throws on
  // invalid UTF-8, here the bad bytes become U+FFFD.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::size_t chart_point_count(std::string_view values) {
  // Starts at one because n commas part n + 1 pieces: "4,8,15" gives 3.
  std::size_t n = 1;
  for (char c : values) n += c == ',';
  return n;
}

std::string chart_block(std::string_view chart_type, std::string_view title, std::string_view labels,
                        std::string_view values) {
  std::string quoted;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = labels.find(',', start);
    const std::string_view piece = labels.substr(start, comma == std::string_view::npos ? labels.npos : comma - start);
    if (!quoted.empty()) quoted += ", ";
    quoted += json_string(text::trim(piece));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return "\n\n<!-- chart:start -->\n```chart\n{\n"
         "  \"type\": " + html_text_safe(json_string(chart_type)) + ",\n"
         "  \"title\": " + html_text_safe(json_string(title)) + ",\n"
         "  \"labels\": [" + html_text_safe(quoted) + "],\n"
         "  \"values\": [" + html_text_safe(values) + "]\n"
         "}\n```\n<!-- chart:end -->\n";
}

std::string diagram_block(std::string_view title, std::string_view mermaid) {
  return "\n\n<!-- diagram:start -->\n```mermaid\n%%{ title: " + html_text_safe(title) + " }%%\n" +
         html_text_safe(mermaid) + "\n```\n<!-- diagram:end -->\n";
}

std::string spreadsheet_block(std::string_view spreadsheet_id, std::string_view title) {
  nlohmann::ordered_json ref;
  ref["id"] = std::string(spreadsheet_id);
  ref["title"] = std::string(title);
  return "\n\n<!-- spreadsheet:start -->\n```spreadsheet\n" +
         html_text_safe(ref.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) +
         "\n```\n<!-- spreadsheet:end -->\n";
}

std::string presentation_block(std::string_view presentation_id, std::string_view title) {
  return "\n\n<div data-embed=\"presentation\" data-presentation-id=\"" + content::html_attr_escape(presentation_id) +
         "\">\n  <h3>Presentation: " + content::html_attr_escape(title) +
         "</h3>\n  <p>Open in Presentations to view.</p>\n</div>\n\n";
}

}  // namespace lumra::tools
