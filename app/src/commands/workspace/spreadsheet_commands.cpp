#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "spreadsheets/spreadsheets.h"

namespace lumra::workspace {

void register_spreadsheet_commands(lib::CommandTable& table) {
  (void)table.set("create_spreadsheet_cmd", [](CommandContext& ctx) -> Answer {
    auto title = ctx.args.text("title");
    auto data = ctx.args.json("data");
    auto scope_id = ctx.args.opt_text("scopeId");
    return answer_record(
        in_store(ctx, [&](store::LocalStore& s) { return store::spreadsheet_create(s, title, data, scope_id); }));
  });

  // A link is written only together with a linked document id, so it can
  // be set or replaced here but never removed.
  (void)table.set("update_spreadsheet_cmd", [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    auto title = ctx.args.opt_text("title");
    auto data = ctx.args.opt_json("data");
    auto linked_doc_id = ctx.args.opt_text("linkedDocId");
    auto linked_doc_title = ctx.args.opt_text("linkedDocTitle");
    return answer_record(in_store(ctx, [&](store::LocalStore& s) {
      return store::spreadsheet_update(s, id, title, data, linked_doc_id, linked_doc_title);
    }));
  });

  (void)table.set("get_spreadsheets", [](CommandContext& ctx) -> Answer {
    auto scope_id = ctx.args.opt_text("scopeId");
    return answer_list(in_store(ctx, [&](store::LocalStore& s) {
      return scope_id ? store::spreadsheet_list_by_scope(s, *scope_id) : store::spreadsheet_list(s);
    }));
  });

  (void)table.set("delete_spreadsheet_cmd", [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    return answer_null(in_store(ctx, [&](store::LocalStore& s) { return store::spreadsheet_delete(s, id); }));
  });
}

}  // namespace lumra::workspace
