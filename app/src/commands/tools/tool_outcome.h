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
  // For the modules below the tools that answer a Result<std::string>
  // (charts, the PDF writer, the delimited-text reader): the error text is
  // the text the model reads. A template, so this header (read through the
  // tool table by builds without <expected>) needs no result type.
  template <class TextResult>
  static ToolOutcome from_result(TextResult result) {
    if (!result) return failure(std::move(result.error()));
    return success(std::move(*result));
  }
};

}  // namespace lumra::tools
