#include "commands/tools/execute_tool.h"

#include "commands/chat/known_tools.h"

namespace lumra::tools {

std::string execute_tool(std::string_view name, const nlohmann::json&, const ToolContext&) {
  // The tool arms land one family at a time; until then a known name answers
  // that it is not available.
  if (chat::is_known_tool(name)) return "Error: " + std::string(name) + " is not available yet";
  return "Unknown tool action: " + std::string(name);
}

}  // namespace lumra::tools
