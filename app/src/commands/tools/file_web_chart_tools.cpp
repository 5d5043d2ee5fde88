/*
 * These tool arms take their arguments out of the model's JSON, hand them to the file, web or
 * chart module, and turn the result into a ToolOutcome. The file arms build a sandbox per call and
 * pass it along with the path, so access is decided there. The web arms offer their research
 * record to the store before they answer, and that record also decides whether the call counts as
 * a success.
 */
#include "commands/tools/file_web_chart_tools.h"

#include "charts/chart_tool.h"
#include "files/file_ops.h"
#include "files/file_text.h"
#include "web/web_tools.h"

namespace lumra::tools {
namespace {

// A text argument counts only when it is a JSON string.
std::optional<std::string> text_arg(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The data directory goes to the sandbox only when it is set, so an empty path is never passed as
// an entry.
files::Sandbox tool_sandbox(const ToolContext& context) {
  if (context.data_dir.empty()) return files::current_sandbox();
  return files::current_sandbox({context.data_dir});
}

// Without a store the record is dropped and the model still gets its answer.
void keep_research(const ToolContext& context, const web::ToolAnswer& answer) {
  if (answer.record && context.store) web::record_research_entry(*context.store, *answer.record);
}

}  // namespace

ToolOutcome tool_list_directory(const nlohmann::json& args, const ToolContext& context) {
  // A path that is missing or not a string falls back to the home shorthand, while an empty string
  // is passed on as given.
  const std::string path = text_arg(args, "path").value_or("~");
  auto entries = files::list_directory(tool_sandbox(context), path);
  if (!entries) return ToolOutcome::failure("Error: " + entries.error());
  return ToolOutcome::success(files::list_directory_text(path, *entries));
}

ToolOutcome tool_find_files(const nlohmann::json& args, const ToolContext& context) {
  const std::string directory = text_arg(args, "directory").value_or("~");
  // Unset means no array was given. An array always sets the list, without its non-string entries:
  // ["pdf", 3] becomes ["pdf"], and [3] becomes an empty list.
  std::optional<std::vector<std::string>> extensions;
  if (args.is_object()) {
    if (auto it = args.find("extensions"); it != args.end() && it->is_array()) {
      extensions.emplace();
      for (const auto& e : *it)
        if (e.is_string()) extensions->push_back(e.get<std::string>());
    }
  }
  auto entries = files::find_files(tool_sandbox(context), directory, text_arg(args, "pattern"), extensions);
  if (!entries) return ToolOutcome::failure("Error: " + entries.error());
  return ToolOutcome::success(files::find_files_text(*entries));
}

ToolOutcome tool_read_file(const nlohmann::json& args, const ToolContext& context) {
  const auto path = text_arg(args, "path");
  if (!path || path->empty()) return ToolOutcome::failure("Error: no path provided");
  auto file = files::read_file(tool_sandbox(context), *path, 50000);
  if (!file) return ToolOutcome::failure("Error reading file: " + file.error());
  return ToolOutcome::success(files::read_file_text(*path, *file));
}

ToolOutcome tool_web_search(const nlohmann::json& args, const ToolContext& context) {
  web::ToolAnswer answer = web::web_search_tool(text_arg(args, "query"));
  keep_research(context, answer);
  // Only an answer that found something has a record to keep.
  return {std::move(answer.text), answer.record.has_value()};
}

ToolOutcome tool_read_url(const nlohmann::json& args, const ToolContext& context) {
  web::ToolAnswer answer = web::read_url_tool(text_arg(args, "url"));
  keep_research(context, answer);
  // Only the text is moved out, so the record can still be tested afterwards.
  return {std::move(answer.text), answer.record.has_value()};
}

ToolOutcome tool_generate_chart(const nlohmann::json& args, const ToolContext&) {
  return ToolOutcome::from_result(charts::generate_chart_tool(args));
}

Status read_sandboxed_file(const std::string& path, const std::function<bool(std::string_view)>& on_piece) {
  return files::read_file_pieces(files::current_sandbox(), path, on_piece);
}

}  // namespace lumra::tools
