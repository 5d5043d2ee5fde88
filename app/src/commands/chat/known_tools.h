#pragma once
// The tools the agent has, in the order the model is told about them, read
// from the tool table. One list serves the tool check, the reward verifier
// and the metrics, so a tool added to the table is known to all of them at
// once. Header-only so that modules which do not link the chat text core
// can still use it.
#include <algorithm>
#include <array>
#include <string_view>

#include "commands/tools/tool_table.h"

namespace lumra::chat {

inline constexpr std::array KNOWN_TOOL_NAMES =
    tools::tool_names_where<tools::count_tools_where(&tools::ToolFacts::offered)>(&tools::ToolFacts::offered);

// Exact, case-sensitive: a call must name the tool as written.
constexpr bool is_known_tool(std::string_view name) {
  return std::find(KNOWN_TOOL_NAMES.begin(), KNOWN_TOOL_NAMES.end(), name) !=
         KNOWN_TOOL_NAMES.end();
}

}  // namespace lumra::chat
