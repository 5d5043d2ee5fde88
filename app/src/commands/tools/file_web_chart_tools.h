#pragma once
// What the tool arms over local files, the web and chart drawing share
// (they reach outside the application's own data); the arms themselves are
// declared in tool_arms.h.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commands/tools/execute_tool.h"
#include "commands/tools/tool_arms.h"
#include "common/result.h"

namespace lumra::tools {

// Reads a file the model named (home-expanded, checked by the file
// sandbox) piece by piece, in bounded memory. The error is the file tools'
// own text, "Access denied: {path}" among them.
Status read_sandboxed_file(const std::string& path, const std::function<bool(std::string_view)>& on_piece);

}  // namespace lumra::tools
