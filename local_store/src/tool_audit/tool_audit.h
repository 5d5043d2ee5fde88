#pragma once
// Tool audit: every tool call of a chat turn and its outcome. These take
// the store's shared connection rather than the store.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/local_store.h"

namespace lumra::store::tool_audit {

enum class ToolAuditStatus { Executed, Failed, Disabled, Hallucinated };

// "executed", "failed", "disabled", "hallucinated".
std::string_view status_text(ToolAuditStatus status);

struct ToolAuditEntry {
  std::string id;
  std::string tool_name;
  std::string status;  // the stored text
  std::optional<std::string> block_reason;
  std::string created_at;  // the database's own time
};

struct ToolAuditStats {
  std::uint64_t total_calls = 0;
  std::uint64_t executed = 0;
  std::uint64_t failed = 0;
  std::uint64_t disabled = 0;
  std::uint64_t hallucinated = 0;
  double success_rate = 1.0;  // executed / total, 1.0 with no rows
  std::vector<std::pair<std::string, std::uint64_t>> top_hallucinations;  // at most 10, most frequent first
};

nlohmann::ordered_json to_json(const ToolAuditEntry& e);
nlohmann::ordered_json to_json(const ToolAuditStats& s);

using ConnectionHandle = std::shared_ptr<Connection>;

// Answers the new row's id.
Result<std::string> insert_entry(const ConnectionHandle& conn, std::string_view tool_name, ToolAuditStatus status,
                                 const std::optional<std::string>& block_reason);
// Newest first. Unreadable rows are skipped; a failure while stepping
// answers the rows gathered so far.
Result<std::vector<ToolAuditEntry>> recent_entries(const ConnectionHandle& conn, std::uint32_t limit);
// Like recent_entries, for "hallucinated" and "disabled" calls only.
Result<std::vector<ToolAuditEntry>> blocked_entries(const ConnectionHandle& conn, std::uint32_t limit);
Result<ToolAuditStats> stats(const ConnectionHandle& conn);

}  // namespace lumra::store::tool_audit
