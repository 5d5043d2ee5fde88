#pragma once
// Reading facts back out of a tool's result text: the library item a call
// created or changed (for the interface's link), and the row count a new
// spreadsheet reports.
#include <optional>
#include <string>
#include <string_view>

namespace lumra::chat {

struct Artifact {
  std::string kind;
  std::string title;
  std::string id;
  std::string href;
};

// The item named in a result such as "Document updated: 'Plan' (id: 3f2a)",
// for a tool whose row names the kind of item it links to.
std::optional<Artifact> artifact_from_result(std::string_view tool_name, std::string_view result);

// The data-row count of a "Spreadsheet created: ..." result.
std::optional<unsigned long long> spreadsheet_rows_from_result(std::string_view result);

}  // namespace lumra::chat
