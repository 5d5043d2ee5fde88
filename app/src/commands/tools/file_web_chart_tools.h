#pragma once
// The tool arms over local files, the web and chart drawing, kept apart
// from the library tools: they reach outside the application's own data.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commands/tools/execute_tool.h"
#include "common/result.h"

namespace lumra::tools {

std::string tool_list_directory(const nlohmann::json& args, const ToolContext& context);
std::string tool_find_files(const nlohmann::json& args, const ToolContext& context);
std::string tool_read_file(const nlohmann::json& args, const ToolContext& context);
std::string tool_web_search(const nlohmann::json& args, const ToolContext& context);
std::string tool_read_url(const nlohmann::json& args, const ToolContext& context);
std::string tool_generate_chart(const nlohmann::json& args, const ToolContext& context);

// Reads a file the model named (home-expanded, checked by the file
// sandbox) piece by piece, in bounded memory. The error is the file tools'
// own text, "Access denied: {path}" among them.
Status read_sandboxed_file(const std::string& path, const std::function<bool(std::string_view)>& on_piece);

}  // namespace lumra::tools
