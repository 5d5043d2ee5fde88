#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "notes/notes.h"

namespace lumra::workspace {
namespace {

constexpr uint32_t kDefaultNoteLimit = 100;
// The store's text for an id that matches no row.
constexpr std::string_view kNoRows = "Query returned no rows";

}  // namespace

void register_note_commands(lib::CommandTable& table) {
  (void)table.set("create_note", [](CommandContext& ctx) -> Answer {
    auto title = ctx.args.text("title");
    auto content = ctx.args.opt_text("content");
    auto scope_id = ctx.args.opt_text("scopeId");
    return answer_record(in_store(
        ctx, [&](store::LocalStore& s) { return store::note_create(s, title, content.value_or(""), scope_id); }));
  });

  (void)table.set("update_note", [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    auto title = ctx.args.opt_text("title");
    auto content = ctx.args.opt_text("content");
    return answer_record(in_store(ctx, [&](store::LocalStore& s) { return store::note_update(s, id, title, content); }));
  });

  (void)table.set("get_notes", [](CommandContext& ctx) -> Answer {
    auto limit = ctx.args.opt_u32("limit");
    auto scope_id = ctx.args.opt_text("scopeId");
    return answer_list(in_store(
        ctx, [&](store::LocalStore& s) { return store::note_list(s, limit.value_or(kDefaultNoteLimit), scope_id); }));
  });

  // A note the interface opens may have been deleted meanwhile (by the agent
  // or another window), so an unknown id answers null rather than an error.
  (void)table.set("get_note", [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    auto note = in_store(ctx, [&](store::LocalStore& s) { return store::note_get(s, id); });
    if (!note && note.error() == kNoRows) return nullptr;
    return answer_record(note);
  });

  (void)table.set("delete_note", [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    return answer_null(in_store(ctx, [&](store::LocalStore& s) { return store::note_delete(s, id); }));
  });

  // The query is the full-text expression itself; the store binds it as a
  // parameter, so its syntax is the index's and never SQL.
  (void)table.set("search_notes", [](CommandContext& ctx) -> Answer {
    auto query = ctx.args.text("query");
    return answer_list(in_store(ctx, [&](store::LocalStore& s) { return store::note_search(s, query); }));
  });

  (void)table.set("toggle_note_pin", [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    return answer(in_store(ctx, [&](store::LocalStore& s) { return store::note_toggle_pin(s, id); }),
                  [](bool pinned) { return nlohmann::ordered_json(pinned); });
  });

  (void)table.set("assign_note", [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    auto scope_id = ctx.args.opt_text("scopeId");
    return answer_record(in_store(ctx, [&](store::LocalStore& s) { return store::note_set_scope(s, id, scope_id); }));
  });
}

}  // namespace lumra::workspace
