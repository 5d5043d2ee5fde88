/*
 * Registers the commands that create, change, list and delete spreadsheets. Creating and deleting
 * are single store calls, but the other two choose between store functions by their arguments. An
 * update takes either the whole workbook or a set of changed cells, and a listing returns either
 * parsed workbooks or their stored text. Whichever path is taken, the answer goes through the same
 * record or list helpers.
 */
#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "spreadsheets/spreadsheets.h"

namespace lumra::workspace {

void register_spreadsheet_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add({"create_spreadsheet_cmd", Task, {{"title", Text}, {"data", Json}, {"scopeId", OptText}}},
                  [](CommandContext& ctx) -> Answer {
                    auto title = ctx.args.text("title");
                    auto data = ctx.args.json("data");
                    // A spreadsheet may be made without a scopeId; the store then receives an
                    // empty optional.
                    auto scope_id = ctx.args.opt_text("scopeId");
                    return answer_record(in_store(ctx, [&](store::LocalStore& s) {
                      return store::spreadsheet_create(s, title, data, scope_id);
                    }));
                  });

  // A link is written only together with a linked document id, so it can
  // be set or replaced here but never removed.
  (void)table.add({"update_spreadsheet_cmd",
                   Task,
                   {{"id", Text},
                    {"title", OptText},
                    {"data", OptJson},
                    {"linkedDocId", OptText},
                    {"linkedDocTitle", OptText},
                    {"expectedUpdatedAt", OptText},
                    {"cellChanges", OptJson}}},
                  [](CommandContext& ctx) -> Answer {
                    // All the arguments shared by the two update paths are read before the choice
                    // is made, so both paths pass on the same title, link and expectedUpdatedAt.
                    auto id = ctx.args.text("id");
                    auto title = ctx.args.opt_text("title");
                    auto data = ctx.args.opt_json("data");
                    auto linked_doc_id = ctx.args.opt_text("linkedDocId");
                    auto linked_doc_title = ctx.args.opt_text("linkedDocTitle");
                    auto expected_updated_at = ctx.args.opt_text("expectedUpdatedAt");
                    // With cellChanges only the cells written since the stored copy come;
                    // the answer then carries the workbook as its stored text.
                    if (auto changes = ctx.args.opt_json("cellChanges")) {
                      // Refused before the store is touched, so the error is the same with no
                      // library open. The check is also what makes the *data below valid.
                      if (!data) return fail("cellChanges needs data");
                      return answer_record(in_store(ctx, [&](store::LocalStore& s) {
                        return store::spreadsheet_update_cells(s, id, title, *data, *changes, linked_doc_id,
                                                               linked_doc_title, expected_updated_at);
                      }));
                    }
                    // On this path data stays optional, so a call may change only the title or the
                    // link and leave data out.
                    return answer_record(in_store(ctx, [&](store::LocalStore& s) {
                      return store::spreadsheet_update(s, id, title, data, linked_doc_id, linked_doc_title,
                                                       expected_updated_at);
                    }));
                  });

  // With dataAsText each workbook is answered as its stored JSON text.
  (void)table.add({"get_spreadsheets", Task, {{"scopeId", OptText}, {"dataAsText", OptBool}}}, [](CommandContext& ctx) -> Answer {
    auto scope_id = ctx.args.opt_text("scopeId");
    // Leaving the flag out is the same as false. The text listing takes the optional scope itself,
    // so this branch needs no choice between a scoped and a full listing.
    if (ctx.args.opt_bool("dataAsText").value_or(false)) {
      return answer_list(in_store(ctx, [&](store::LocalStore& s) { return store::spreadsheet_list_text(s, scope_id); }));
    }
    return answer_list(in_store(ctx, [&](store::LocalStore& s) {
      // The test is whether a scopeId was given. Both functions must return the same type, since
      // the lambda has a single deduced result.
      return scope_id ? store::spreadsheet_list_by_scope(s, *scope_id) : store::spreadsheet_list(s);
    }));
  });

  (void)table.add({"delete_spreadsheet_cmd", Task, {{"id", Text}}}, [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    // A successful delete answers null; a failed one reports the store's error.
    return answer_null(in_store(ctx, [&](store::LocalStore& s) { return store::spreadsheet_delete(s, id); }));
  });
}

}  // namespace lumra::workspace
