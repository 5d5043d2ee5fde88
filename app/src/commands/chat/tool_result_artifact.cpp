#include "commands/chat/tool_result_artifact.h"

#include <array>

#include "common/text.h"

namespace lumra::chat {

namespace {

struct ArtifactRule {
  std::string_view tool;
  std::string_view kind;
  std::string_view href;  // empty: "/editor/" + id
};

constexpr std::array<ArtifactRule, 8> ARTIFACT_RULES = {{
    {"create_document", "document", ""},
    {"edit_document", "document", ""},
    {"create_chart_document", "document", ""},
    {"create_diagram_document", "document", ""},
    {"create_spreadsheet", "spreadsheet", "/tables"},
    {"create_presentation", "presentation", "/documents"},
    {"create_note", "note", "/notes"},
    {"write_note", "note", "/notes"},
}};

}  // namespace

std::optional<Artifact> artifact_from_result(std::string_view tool_name, std::string_view result) {
  const ArtifactRule* rule = nullptr;
  for (const ArtifactRule& r : ARTIFACT_RULES)
    if (r.tool == tool_name) rule = &r;
  if (!rule) return std::nullopt;

  const std::size_t open = result.find('\'');
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = result.find('\'', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view title = text::trim(result.substr(open + 1, close - open - 1));

  const auto marker = text::find_bytes(result, "(id: ");
  if (!marker) return std::nullopt;
  const std::size_t start = *marker + 5;
  std::size_t end = start;
  while (end < result.size()) {
    const text::DecodedChar c = text::decode_at(result, end);
    if (c.code == ')' || c.code == ',' || (c.valid && text::is_white_space(c.code))) break;
    end += c.size;
  }
  const std::string_view id = result.substr(start, end - start);
  if (id.empty() || title.empty()) return std::nullopt;

  Artifact artifact{std::string(rule->kind), std::string(title), std::string(id), ""};
  artifact.href = rule->href.empty() ? "/editor/" + artifact.id : std::string(rule->href);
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
  const std::size_t comma = inside.rfind(',');
  const std::string_view last = comma == std::string_view::npos ? inside : inside.substr(comma + 1);
  const auto words = text::split_white_space(last);
  if (words.empty()) return std::nullopt;
  return text::parse_unsigned_decimal(words.front());
}

}  // namespace lumra::chat
