/*
 * Every tool here answers with a fixed error text naming itself, without looking at its arguments
 * or context. The file reader refuses each path in the same spirit.
 */
#include "commands/tools/file_web_chart_tools.h"

namespace lumra::tools {
namespace {

std::string pending(std::string_view name) { return "Error: " + std::string(name) + " is not available yet"; }

}  // namespace

std::string tool_list_directory(const nlohmann::json&, const ToolContext&) { return pending("list_directory"); }
std::string tool_find_files(const nlohmann::json&, const ToolContext&) { return pending("find_files"); }
std::string tool_read_file(const nlohmann::json&, const ToolContext&) { return pending("read_file"); }
std::string tool_web_search(const nlohmann::json&, const ToolContext&) { return pending("web_search"); }
std::string tool_read_url(const nlohmann::json&, const ToolContext&) { return pending("read_url"); }
std::string tool_generate_chart(const nlohmann::json&, const ToolContext&) { return pending("generate_chart"); }

// The callback is never called. The "Access denied: " prefix matters, because parse_data passes
// such an error on without adding its own wording.
Status read_sandboxed_file(const std::string& path, const std::function<bool(std::string_view)>&) {
  return fail("Access denied: " + path);
}

}  // namespace lumra::tools
