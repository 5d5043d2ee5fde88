#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "conversations/conversations.h"

namespace lumra::workspace {
namespace {

constexpr uint32_t kDefaultConversationLimit = 50;

}  // namespace

void register_conversation_commands(lib::CommandTable& table) {
  (void)table.set("get_conversations", [](CommandContext& ctx) -> Answer {
    auto limit = ctx.args.opt_u32("limit");
    return answer_sorted_list(in_store(ctx, [&](store::LocalStore& s) {
      return store::conv_list(s, limit.value_or(kDefaultConversationLimit));
    }));
  });

  // No project given lists the conversations of no project, not all of them.
  (void)table.set("get_scoped_conversations", [](CommandContext& ctx) -> Answer {
    auto scope_id = ctx.args.opt_text("scopeId");
    auto limit = ctx.args.opt_u32("limit");
    return answer_sorted_list(in_store(ctx, [&](store::LocalStore& s) {
      return store::conv_list_scope(s, scope_id, limit.value_or(kDefaultConversationLimit));
    }));
  });

  (void)table.set("get_conversation_messages", [](CommandContext& ctx) -> Answer {
    auto conversation_id = ctx.args.text("conversationId");
    return answer_sorted_list(
        in_store(ctx, [&](store::LocalStore& s) { return store::conv_load_messages(s, conversation_id); }));
  });

  (void)table.set("rename_conversation", [](CommandContext& ctx) -> Answer {
    auto conversation_id = ctx.args.text("conversationId");
    auto title = ctx.args.text("title");
    return answer_null(
        in_store(ctx, [&](store::LocalStore& s) { return store::conv_set_title(s, conversation_id, title); }));
  });

  (void)table.set("delete_conversation", [](CommandContext& ctx) -> Answer {
    auto conversation_id = ctx.args.text("conversationId");
    return answer_null(in_store(ctx, [&](store::LocalStore& s) { return store::conv_delete(s, conversation_id); }));
  });

  // The database's foreign key refuses a project that does not exist.
  (void)table.set("assign_conversation_to_scope", [](CommandContext& ctx) -> Answer {
    auto conversation_id = ctx.args.text("conversationId");
    auto scope_id = ctx.args.opt_text("scopeId");
    return answer_null(
        in_store(ctx, [&](store::LocalStore& s) { return store::conv_set_scope(s, conversation_id, scope_id); }));
  });
}

}  // namespace lumra::workspace
