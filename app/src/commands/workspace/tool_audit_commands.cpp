/*
 * Adds three commands to the dispatch table that report on recorded tool calls: two lists that
 * differ only in the query function given to audit_list, and one record of statistics. The
 * handlers run their query through in_store and pass its result to a helper that builds the sorted
 * answer.
 */
#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "tool_audit/tool_audit.h"

namespace lumra::workspace {
namespace {

// Stands in only for an absent limit; a limit of 0 is passed on as 0.
constexpr uint32_t kDefaultAuditLimit = 50;

using AuditList = Result<std::vector<store::tool_audit::ToolAuditEntry>> (*)(
    const store::tool_audit::ConnectionHandle&, std::uint32_t);

// The audit functions work on the store's shared connection.
dispatch::Handler audit_list(AuditList list) {
  // Captures the function pointer by value, as the handler is called long after audit_list has
  // returned.
  return [list](CommandContext& ctx) -> Answer {
    auto limit = ctx.args.opt_u32("limit");
    return answer_sorted_list(
        in_store(ctx, [&](store::LocalStore& s) { return list(s.conn, limit.value_or(kDefaultAuditLimit)); }));
  };
}

}  // namespace

void register_tool_audit_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  // Calls of tools that do not exist or are disabled.
  (void)table.add({"get_tool_audit_blocked", Task, {{"limit", OptU32}}},
                  audit_list(&store::tool_audit::blocked_entries));
  (void)table.add({"get_tool_audit_recent", Task, {{"limit", OptU32}}}, audit_list(&store::tool_audit::recent_entries));

  (void)table.add({"get_tool_audit_stats", Task, {}}, [](CommandContext& ctx) -> Answer {
    return answer_sorted_record(
        in_store(ctx, [](store::LocalStore& s) { return store::tool_audit::stats(s.conn); }));
  });
}

}  // namespace lumra::workspace
