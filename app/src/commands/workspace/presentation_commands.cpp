/*
 * Registers the commands that create, change, list, read and delete presentations. The handlers
 * keep no state of their own: each takes its arguments by key, runs one store function through
 * in_store, and answers with the record, the list, or null after a delete. The record's declared
 * key order is kept in the answers.
 */
#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "presentations/presentations.h"

namespace lumra::workspace {

void register_presentation_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add(
      {"create_presentation", Task, {{"title", Text}, {"data", Json}, {"templateId", OptText}, {"scopeId", OptText}}},
      [](CommandContext& ctx) -> Answer {
        auto title = ctx.args.text("title");
        // The content is handed on as a JSON value without a look at its shape, so any check of it
        // is up to the store.
        auto data = ctx.args.json("data");
        auto template_id = ctx.args.opt_text("templateId");
        auto scope_id = ctx.args.opt_text("scopeId");
        return answer_record(in_store(ctx, [&](store::LocalStore& s) {
          return store::presentation_create(s, title, data, template_id, scope_id);
        }));
      });

  (void)table.add({"update_presentation", Task, {{"id", Text}, {"title", OptText}, {"data", OptJson}}},
                  [](CommandContext& ctx) -> Answer {
                    auto id = ctx.args.text("id");
                    // A title left out stays an empty optional, distinct from a title set to empty
                    // text.
                    auto title = ctx.args.opt_text("title");
                    auto data = ctx.args.opt_json("data");  // null keeps the stored data
                    return answer_record(in_store(
                        ctx, [&](store::LocalStore& s) { return store::presentation_update(s, id, title, data); }));
                  });

  (void)table.add({"get_presentations", Task, {}}, [](CommandContext& ctx) -> Answer {
    return answer_list(in_store(ctx, [](store::LocalStore& s) { return store::presentation_list(s); }));
  });

  (void)table.add({"get_presentation", Task, {{"id", Text}}}, [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    // Unlike get_note, no store error is turned into null here, so a failed read always reaches
    // the caller as an error.
    return answer_record(in_store(ctx, [&](store::LocalStore& s) { return store::presentation_get(s, id); }));
  });

  (void)table.add({"delete_presentation", Task, {{"id", Text}}}, [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    return answer_null(in_store(ctx, [&](store::LocalStore& s) { return store::presentation_delete(s, id); }));
  });
}

}  // namespace lumra::workspace
