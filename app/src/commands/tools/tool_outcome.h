#pragma once
// What a tool answers: the text the model reads, and whether the tool did
// what it was asked. The turn's audit, change events and item card follow
// the flag; the text is never read back to learn it.
#include <string>
#include <utility>

namespace lumra::tools {

struct ToolOutcome {
  std::string text;
  bool succeeded = false;

  static ToolOutcome success(std::string text) { return {std::move(text), true}; }
  static ToolOutcome failure(std::string text) { return {std::move(text), false}; }
  // For the modules below the tools that answer one text only (charts, the
  // PDF writer, the delimited-text reader): they begin a failure with "Error".
  static ToolOutcome from_text(std::string text) {
    const bool failed = text.starts_with("Error");
    return {std::move(text), !failed};
  }
};

}  // namespace lumra::tools
