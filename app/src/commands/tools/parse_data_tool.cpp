// `parse_data`: delimited text given inline or read from a file inside the
// file sandbox, described without storing anything.
#include "commands/tools/delimited_text.h"
#include "commands/tools/file_web_chart_tools.h"
#include "commands/tools/library_tools.h"
#include "commands/tools/tool_args.h"

namespace lumra::tools {

ToolOutcome tool_parse_data(const Json& args, const ToolContext&) {
  ToolArgs a(args);
  if (auto text = a.text("csv_content")) return ToolOutcome::from_result(describe_delimited_text(*text));
  const auto path = a.text("file_path");
  if (!path) return ToolOutcome::failure("Error: provide csv_content or file_path");

  // The file streams through the reader: only the header and the rows
  // shown are held, however large it is.
  DelimitedTextReader reader(DelimitedTextReader::kMaxFileLineBytes);
  auto read = read_sandboxed_file(*path, [&](std::string_view piece) { return reader.feed(piece); });
  if (!reader.error().empty()) return ToolOutcome::failure(reader.error());
  if (!read) {
    if (read.error().starts_with("Access denied: ")) return ToolOutcome::failure(read.error());
    return ToolOutcome::failure("Error: cannot read file: " + read.error());
  }
  return ToolOutcome::from_result(reader.finish());
}

}  // namespace lumra::tools
