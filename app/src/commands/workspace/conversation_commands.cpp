/*
 * Adds the conversation commands to the dispatcher's table: listing, loading messages whole or by
 * window, renaming, deleting and assigning to a scope. Each handler first reads its arguments into
 * locals, then makes one store call through in_store and turns the result into an Answer. The
 * commands that change something answer through answer_null, the lists through answer_sorted_list.
 * The keys a handler reads must match those declared beside the command's name.
 */
#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "conversations/conversations.h"

namespace lumra::workspace {
namespace {

// Shared by the two list commands, so that they return the same number of conversations when the
// caller names none.
constexpr uint32_t kDefaultConversationLimit = 50;

}  // namespace

void register_conversation_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add({"get_conversations", Task, {{"limit", OptU32}}}, [](CommandContext& ctx) -> Answer {
    auto limit = ctx.args.opt_u32("limit");
    return answer_sorted_list(in_store(ctx, [&](store::LocalStore& s) {
      // The default stands in only for an absent limit; an explicit 0 is passed on as 0.
      return store::conv_list(s, limit.value_or(kDefaultConversationLimit));
    }));
  });

  // No project given lists the conversations of no project, not all of them.
  (void)table.add({"get_scoped_conversations", Task, {{"scopeId", OptText}, {"limit", OptU32}}},
                  [](CommandContext& ctx) -> Answer {
                    auto scope_id = ctx.args.opt_text("scopeId");
                    auto limit = ctx.args.opt_u32("limit");
                    return answer_sorted_list(in_store(ctx, [&](store::LocalStore& s) {
                      // scope_id stays an optional down to the store, which is how the store can
                      // tell "no project" from a named one.
                      return store::conv_list_scope(s, scope_id, limit.value_or(kDefaultConversationLimit));
                    }));
                  });

  (void)table.add({"get_conversation_messages", Task, {{"conversationId", Text}}}, [](CommandContext& ctx) -> Answer {
    // Takes no limit, so a long chat is requested whole; get_conversation_window is the command
    // for reading it in parts.
    auto conversation_id = ctx.args.text("conversationId");
    return answer_sorted_list(
        in_store(ctx, [&](store::LocalStore& s) { return store::conv_load_messages(s, conversation_id); }));
  });

  // A window of the newest messages before an ordinal, so a long
  // conversation opens at its end and pages back as the reader scrolls up.
  (void)table.add(
      {"get_conversation_window", Task, {{"conversationId", Text}, {"beforeOrdinal", OptU32}, {"limit", OptU32}}},
      [](CommandContext& ctx) -> Answer {
        auto conversation_id = ctx.args.text("conversationId");
        auto before = ctx.args.opt_u32("beforeOrdinal");
        auto limit = ctx.args.opt_u32("limit");
        // Both optionals go to the store as they came. kDefaultConversationLimit is not applied
        // here, because it counts conversations and not messages.
        auto window = in_store(
            ctx, [&](store::LocalStore& s) { return store::conv_load_window(s, conversation_id, before, limit); });
        // ordered_json keeps insertion order, so has_earlier goes out before messages.
        return answer(window, [](const store::MessageWindow& w) {
          return nlohmann::ordered_json{{"has_earlier", w.has_earlier}, {"messages", sorted_list_json(w.messages)}};
        });
      });

  (void)table.add(
      {"rename_conversation", Task, {{"conversationId", Text}, {"title", Text}}}, [](CommandContext& ctx) -> Answer {
        auto conversation_id = ctx.args.text("conversationId");
        auto title = ctx.args.text("title");
        return answer_null(
            in_store(ctx, [&](store::LocalStore& s) { return store::conv_set_title(s, conversation_id, title); }));
      });

  (void)table.add({"delete_conversation", Task, {{"conversationId", Text}}}, [](CommandContext& ctx) -> Answer {
    auto conversation_id = ctx.args.text("conversationId");
    return answer_null(in_store(ctx, [&](store::LocalStore& s) { return store::conv_delete(s, conversation_id); }));
  });

  // The database's foreign key refuses a project that does not exist.
  (void)table.add({"assign_conversation_to_scope", Task, {{"conversationId", Text}, {"scopeId", OptText}}},
                  [](CommandContext& ctx) -> Answer {
                    auto conversation_id = ctx.args.text("conversationId");
                    auto scope_id = ctx.args.opt_text("scopeId");
                    // An absent scopeId is not refused here: it reaches the store as an empty
                    // optional.
                    return answer_null(in_store(ctx, [&](store::LocalStore& s) {
                      return store::conv_set_scope(s, conversation_id, scope_id);
                    }));
                  });
}

}  // namespace lumra::workspace
