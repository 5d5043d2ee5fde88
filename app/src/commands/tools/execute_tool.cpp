/*
 * Runs a tool by name: `execute_tool` finds its row in the table and calls it with the arguments
 * and context, and an unknown name or a standard exception becomes a failed outcome. The small
 * helpers give tools the time and announce document changes.
 */
#include "commands/tools/execute_tool.h"

#include <exception>

#include "commands/tools/library_tools.h"
#include "commands/tools/tool_table.h"

namespace lumra::tools {

ToolOutcome tool_refuse_write_file(const Json&, const ToolContext&) {
  return ToolOutcome::failure("write_file is not available. Use create_document or create_note instead.");
}

std::chrono::system_clock::time_point tool_now(const ToolContext& context) {
  // A clock set in the context wins over the system's.
  return context.now ? context.now() : std::chrono::system_clock::now();
}

void emit_doc_updated(const ToolContext& context, const std::string& doc_id) {
  // Without an event sink this does nothing.
  if (context.events) context.events->emit("doc-updated", {{"doc_id", doc_id}});
}

ToolOutcome execute_tool(std::string_view name, const nlohmann::json& args, const ToolContext& context) {
  const ToolRow* row = find_tool(name);
  if (!row) return ToolOutcome::failure("Unknown tool action: " + std::string(name));
  try {
    return row->run(args, context);
  } catch (const std::exception& e) {
    // The turn goes on whatever a tool meets: the model reads the failure.
    return ToolOutcome::failure("Error: " + std::string(e.what()));
  }
}

}  // namespace lumra::tools
