/*
 * Reads facts out of the text a tool returned, by searching it for fixed marks. For a link, the
 * tool table's row decides whether there is an item, its kind and the form of its href, while
 * title and id come from the text. The row count needs only the result of a new spreadsheet. A
 * missing mark or an empty part gives no value.
 */
#include "commands/chat/tool_result_artifact.h"

#include "commands/tools/tool_table.h"

#include "common/text.h"

namespace lumra::chat {

namespace {

std::string_view item_kind(tools::ToolItem item) {
  switch (item) {
    case tools::ToolItem::document:
      return "document";
    case tools::ToolItem::spreadsheet:
      return "spreadsheet";
    case tools::ToolItem::presentation:
      return "presentation";
    case tools::ToolItem::note:
      return "note";
    case tools::ToolItem::none:
      break;
  }
  return {};
}

}  // namespace

std::optional<Artifact> artifact_from_result(std::string_view tool_name, std::string_view result) {
  const tools::ToolFacts* row = tools::tool_facts(tool_name);
  if (!row || row->item == tools::ToolItem::none) return std::nullopt;

  const std::size_t open = result.find('\'');
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = result.find('\'', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view title = text::trim(result.substr(open + 1, close - open - 1));

  const auto marker = text::find_bytes(result, "(id: ");
  if (!marker) return std::nullopt;
  // Five is the length of "(id: ", so this is the first byte of the id.
  const std::size_t start = *marker + 5;
  std::size_t end = start;
  while (end < result.size()) {
    const text::DecodedChar c = text::decode_at(result, end);
    // Goes by decoded characters, so a multi-byte space ends the id too, as does the end of the
    // text.
    if (c.code == ')' || c.code == ',' || (c.valid && text::is_white_space(c.code))) break;
    end += c.size;
  }
  const std::string_view id = result.substr(start, end - start);
  if (id.empty() || title.empty()) return std::nullopt;

  Artifact artifact{std::string(item_kind(row->item)), std::string(title), std::string(id), ""};
  // A row without its own href leads to the editor with the id appended; otherwise the id plays no
  // part in it.
  artifact.href = row->item_href.empty() ? "/editor/" + artifact.id : std::string(row->item_href);
  return artifact;
}

std::optional<unsigned long long> spreadsheet_rows_from_result(std::string_view result) {
  const std::string_view t = text::trim(result);
  if (!t.starts_with("Spreadsheet created:")) return std::nullopt;
  const std::size_t open = t.find('(');
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = t.find(')', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view inside = t.substr(open + 1, close - open - 1);
  // From "(id: x1, 4 columns, 12 rows)" this leaves " 12 rows", whose first word gives 12.
  const std::size_t comma = inside.rfind(',');
  const std::string_view last = comma == std::string_view::npos ? inside : inside.substr(comma + 1);
  const auto words = text::split_white_space(last);
  if (words.empty()) return std::nullopt;
  return text::parse_unsigned_decimal(words.front());
}

}  // namespace lumra::chat
