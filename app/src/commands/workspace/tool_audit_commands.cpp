#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "tool_audit/tool_audit.h"

namespace lumra::workspace {
namespace {

constexpr uint32_t kDefaultAuditLimit = 50;

using AuditList = Result<std::vector<store::tool_audit::ToolAuditEntry>> (*)(
    const store::tool_audit::ConnectionHandle&, std::uint32_t);

// The audit functions work on the store's shared connection.
lib::Handler audit_list(AuditList list) {
  return [list](CommandContext& ctx) -> Answer {
    auto limit = ctx.args.opt_u32("limit");
    return answer_sorted_list(
        in_store(ctx, [&](store::LocalStore& s) { return list(s.conn, limit.value_or(kDefaultAuditLimit)); }));
  };
}

}  // namespace

void register_tool_audit_commands(lib::CommandTable& table) {
  (void)table.set("get_tool_audit_recent", audit_list(&store::tool_audit::recent_entries));
  // Calls of tools that do not exist or are disabled.
  (void)table.set("get_tool_audit_blocked", audit_list(&store::tool_audit::blocked_entries));

  (void)table.set("get_tool_audit_stats", [](CommandContext& ctx) -> Answer {
    return answer_sorted_record(
        in_store(ctx, [](store::LocalStore& s) { return store::tool_audit::stats(s.conn); }));
  });
}

}  // namespace lumra::workspace
