#pragma once
// What the tool arms over the user's library share; the arms themselves
// are declared in tool_arms.h.
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/tools/execute_tool.h"
#include "commands/tools/tool_arms.h"

namespace lumra::tools {

using Json = nlohmann::json;

// Shared by the arms.
std::chrono::system_clock::time_point tool_now(const ToolContext& context);
// Tells the editor that a document changed; called while the store slot is
// held, and never waits on the interface.
void emit_doc_updated(const ToolContext& context, const std::string& doc_id);

inline constexpr const char* kStoreUnavailable = "Error: local store unavailable";

}  // namespace lumra::tools
