#pragma once
// The tools the agent has, in the order the model is told about them, read
// from the tool table, and the check of a called name against them. One
// list serves the tool check, the reward verifier and the metrics, so a
// tool added to the table is known to all of them at once. Header-only so
// that modules which do not link the chat text core can still use it.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "commands/tools/tool_table.h"

namespace lumra::chat {

inline constexpr std::array KNOWN_TOOL_NAMES = tools::tool_names_with<&tools::ToolFacts::offered>();

// Exact, case-sensitive: a call must name the tool as written.
constexpr bool is_known_tool(std::string_view name) {
  return std::find(KNOWN_TOOL_NAMES.begin(), KNOWN_TOOL_NAMES.end(), name) !=
         KNOWN_TOOL_NAMES.end();
}

enum class ToolValidationKind { Valid, Unknown, Disabled };

struct ToolValidation {
  ToolValidationKind kind = ToolValidationKind::Valid;
  std::string name;     // for Unknown and Disabled
  std::string refusal;  // for Disabled
};

// Names the model may still call, each refused with its own text.
struct DisabledTool {
  std::string_view name;
  std::string_view refusal;
};
inline constexpr std::array<DisabledTool, 3> kDisabledTools = {{
    {"write_file", "Removed — use create_document or create_note instead"},
    {"execute_code", "Not available — LUMRA does not execute code"},
    {"edit_image", "Not available in this version"},
}};

// Byte-exact match against the known and then the disabled names.
inline ToolValidation validate_tool(std::string_view name) {
  if (is_known_tool(name)) return {};
  for (const auto& disabled : kDisabledTools)
    if (disabled.name == name)
      return {ToolValidationKind::Disabled, std::string(name), std::string(disabled.refusal)};
  return {ToolValidationKind::Unknown, std::string(name), {}};
}

}  // namespace lumra::chat
