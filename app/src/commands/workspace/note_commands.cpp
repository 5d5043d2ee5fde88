/*
 * Registers the commands that create, change, list, read, delete, search, pin and assign notes.
 * Each handler reads its arguments into locals, hands them to one store function through in_store,
 * and answers with a record, a list, a boolean or null. Errors go back as the store's own text,
 * with one exception: get_note recognises the error for an unmatched id and answers null.
 */
#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "notes/notes.h"

namespace lumra::workspace {
namespace {

// Applies only when get_notes is called without a limit; a given value, 0 included, is passed on
// unchanged.
constexpr uint32_t kDefaultNoteLimit = 100;
// The store's text for an id that matches no row.
constexpr std::string_view kNoRows = "Query returned no rows";

}  // namespace

void register_note_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add({"create_note", Task, {{"title", Text}, {"content", OptText}, {"scopeId", OptText}}},
                  [](CommandContext& ctx) -> Answer {
                    // The two optional arguments are treated differently: missing content becomes
                    // empty text, while a missing scopeId stays absent.
                    auto title = ctx.args.text("title");
                    auto content = ctx.args.opt_text("content");
                    auto scope_id = ctx.args.opt_text("scopeId");
                    return answer_record(in_store(ctx, [&](store::LocalStore& s) {
                      return store::note_create(s, title, content.value_or(""), scope_id);
                    }));
                  });

  (void)table.add(
      {"update_note", Task, {{"id", Text}, {"title", OptText}, {"content", OptText}, {"expectedUpdatedAt", OptText}}},
      [](CommandContext& ctx) -> Answer {
        // The three optional arguments stay optional all the way to the store, so a field left out
        // can be told from one set to empty text.
        auto id = ctx.args.text("id");
        auto title = ctx.args.opt_text("title");
        auto content = ctx.args.opt_text("content");
        auto expected_updated_at = ctx.args.opt_text("expectedUpdatedAt");
        return answer_record(in_store(
            ctx, [&](store::LocalStore& s) { return store::note_update(s, id, title, content, expected_updated_at); }));
      });

  (void)table.add({"get_notes", Task, {{"limit", OptU32}, {"scopeId", OptText}}}, [](CommandContext& ctx) -> Answer {
    auto limit = ctx.args.opt_u32("limit");
    auto scope_id = ctx.args.opt_text("scopeId");
    return answer_list(in_store(
        ctx, [&](store::LocalStore& s) { return store::note_list(s, limit.value_or(kDefaultNoteLimit), scope_id); }));
  });

  // A note the interface opens may have been deleted meanwhile (by the agent
  // or another window), so an unknown id answers null rather than an error.
  (void)table.add({"get_note", Task, {{"id", Text}}}, [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    auto note = in_store(ctx, [&](store::LocalStore& s) { return store::note_get(s, id); });
    // The comparison is on the whole error text, so kNoRows must match the store's wording
    // exactly; if they drift apart, an unknown id turns into an error again. Other failures, such
    // as a store that is not open, fall through to answer_record and are reported.
    if (!note && note.error() == kNoRows) return nullptr;
    return answer_record(note);
  });

  (void)table.add({"delete_note", Task, {{"id", Text}}}, [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    // No error is turned into null here, so a failed delete is reported as it stands.
    return answer_null(in_store(ctx, [&](store::LocalStore& s) { return store::note_delete(s, id); }));
  });

  // The query is the full-text expression itself; the store binds it as a
  // parameter, so its syntax is the index's and never SQL.
  (void)table.add({"search_notes", Task, {{"query", Text}}}, [](CommandContext& ctx) -> Answer {
    auto query = ctx.args.text("query");
    return answer_list(in_store(ctx, [&](store::LocalStore& s) { return store::note_search(s, query); }));
  });

  (void)table.add({"toggle_note_pin", Task, {{"id", Text}}}, [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    // The store's result is a bare bool, not a record, so it needs its own conversion instead of
    // answer_record.
    return answer(in_store(ctx, [&](store::LocalStore& s) { return store::note_toggle_pin(s, id); }),
                  [](bool pinned) { return nlohmann::ordered_json(pinned); });
  });

  (void)table.add({"assign_note", Task, {{"id", Text}, {"scopeId", OptText}}}, [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    auto scope_id = ctx.args.opt_text("scopeId");
    // A call without scopeId is accepted and passes an empty optional to the store rather than an
    // empty id.
    return answer_record(in_store(ctx, [&](store::LocalStore& s) { return store::note_set_scope(s, id, scope_id); }));
  });
}

}  // namespace lumra::workspace
