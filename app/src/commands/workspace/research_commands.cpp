/*
 * Registers the commands that save, delete and list research entries. The two changing commands
 * answer null on success, while the history comes back as a list whose records have their keys in
 * byte order. Loose list arguments are settled here, before the store sees them: the kind goes
 * through kind_filter and the missing ones get defaults.
 */
#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "research/research.h"

namespace lumra::workspace {
namespace {

// Used only when the caller gives no limit.
constexpr uint32_t kDefaultHistoryLimit = 50;

// Only the two kinds the history records filter; anything else ("all",
// "Search") means both.
std::optional<std::string> kind_filter(const std::optional<std::string>& kind) {
  // The comparison minds case, so "reading" is kept while "Reading" drops the filter and lists
  // both kinds instead of failing.
  if (kind && (*kind == "search" || *kind == "reading")) return kind;
  return std::nullopt;
}

}  // namespace

void register_research_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  // Project and tags are replaced only when given; the entry is always
  // marked saved.
  (void)table.add({"save_research_entry", Task, {{"entryId", Text}, {"scopeId", OptText}, {"tags", OptTexts}}},
                  [](CommandContext& ctx) -> Answer {
                    auto entry_id = ctx.args.text("entryId");
                    auto scope_id = ctx.args.opt_text("scopeId");
                    // Leaving tags out and sending an empty list are different: the first reaches
                    // the store as no value, the second as a list with nothing in it.
                    auto tags = ctx.args.opt_texts("tags");
                    return answer_null(in_store(
                        ctx, [&](store::LocalStore& s) { return store::research_save(s, entry_id, scope_id, tags); }));
                  });

  (void)table.add({"delete_research_entry", Task, {{"entryId", Text}}}, [](CommandContext& ctx) -> Answer {
    auto entry_id = ctx.args.text("entryId");
    return answer_null(in_store(ctx, [&](store::LocalStore& s) { return store::research_delete(s, entry_id); }));
  });

  (void)table.add({"get_research_history",
                   Task,
                   {{"kind", OptText}, {"scopeId", OptText}, {"onlySaved", OptBool}, {"limit", OptU32}}},
                  [](CommandContext& ctx) -> Answer {
                    auto kind = ctx.args.opt_text("kind");
                    auto scope_id = ctx.args.opt_text("scopeId");
                    auto only_saved = ctx.args.opt_bool("onlySaved");
                    auto limit = ctx.args.opt_u32("limit");
                    return answer_sorted_list(in_store(ctx, [&](store::LocalStore& s) {
                      // Without onlySaved the filter is off, so entries that were never saved are
                      // asked for as well.
                      return store::research_list(s, kind_filter(kind), scope_id, only_saved.value_or(false),
                                                  limit.value_or(kDefaultHistoryLimit));
                    }));
                  });
}

}  // namespace lumra::workspace
