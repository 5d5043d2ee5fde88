/*
 * Registers the commands that save ratings of answers, report totals and a pass rate, tag
 * conversations, and read or export reward records. Each handler copies its arguments into locals,
 * makes one pass through in_store and converts the outcome with one of the answer helpers, so an
 * error from the store leaves as its own text. The feedback statistics are the one set of queries
 * written here: count_feedback fills a FeedbackCounts and feedback_stats_json shapes it. The other
 * handlers pass their arguments on to store functions.
 */
#include <cmath>
#include <cstdint>

#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "feedback/feedback.h"
#include "reward/reward.h"
#include "store/sqlite.h"

namespace lumra::workspace {
namespace {

// Stands in only when the limit is left out; a limit of 0 that was given is passed on as 0.
constexpr uint32_t kDefaultExportLimit = 100;

// The numbers overlap: unsynced is counted without regard to the rating, and total is counted by
// itself rather than as the sum of pass and fail.
struct FeedbackCounts {
  int64_t total = 0;
  int64_t pass = 0;
  int64_t fail = 0;
  int64_t unsynced = 0;
};

// The four counts under one hold of the connection; the first failing
// query's own text ends it.
Result<FeedbackCounts> count_feedback(const store::LocalStore& s) {
  return store::with_lock(s, [](sqlite3* db) -> Result<FeedbackCounts> {
    FeedbackCounts counts;
    // Each target points into the local counts above, so adding a figure takes one field and one
    // row here.
    const std::pair<int64_t*, const char*> queries[] = {
        {&counts.total, "SELECT COUNT(*) FROM feedback"},
        {&counts.pass, "SELECT COUNT(*) FROM feedback WHERE rating = 'pass'"},
        {&counts.fail, "SELECT COUNT(*) FROM feedback WHERE rating = 'fail'"},
        {&counts.unsynced, "SELECT COUNT(*) FROM feedback WHERE synced = 0"},
    };
    for (const auto& [into, sql] : queries) {
      auto n = store::query_count(db, sql);
      // Leaving here drops the counts already filled, so a caller gets either all the figures or
      // an error, never a partly filled struct.
      if (!n) return fail(n.error());
      *into = *n;
    }
    return counts;
  });
}

// With 1 pass out of 8 rows the quotient is 12.5 and the rate becomes 13.0. With no rows the rate
// is 0.0, which keeps the division by zero out. The divisor is total, not pass plus fail.
nlohmann::ordered_json feedback_stats_json(const FeedbackCounts& c) {
  // A whole percentage that stays a float ("13.0"); halves round away from zero.
  const double pass_rate =
      c.total >= 1 ? std::round(static_cast<double>(c.pass) / static_cast<double>(c.total) * 100.0) : 0.0;
  nlohmann::json out = {
      {"fail", c.fail}, {"pass", c.pass}, {"pass_rate", pass_rate}, {"total", c.total}, {"unsynced", c.unsynced}};
  return dynamic_json(out);
}

// The match is exact and minds case, so "Feedback" is not accepted.
bool is_session_tag(const std::string& what) { return what == "feature-request" || what == "feedback"; }

}  // namespace

void register_feedback_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  // The table's rule refuses ratings other than "pass" and "fail"; the
  // record keeps its declared key order.
  (void)table.add(
      {"submit_feedback",
       Task,
       {{"prompt", Text}, {"response", Text}, {"rating", Text}, {"scopeDomain", OptText}, {"docType", OptText}}},
      [](CommandContext& ctx) -> Answer {
        // The locals are captured by reference below, which holds because in_store runs the body
        // before it returns.
        auto prompt = ctx.args.text("prompt");
        auto response = ctx.args.text("response");
        auto rating = ctx.args.text("rating");
        auto scope_domain = ctx.args.opt_text("scopeDomain");
        auto doc_type = ctx.args.opt_text("docType");
        return answer_record(in_store(ctx, [&](store::LocalStore& s) {
          // A missing scopeDomain or docType reaches the store as empty text, so the store cannot
          // tell one left out from one sent empty.
          return store::feedback_create(s, prompt, response, rating, scope_domain.value_or(""), doc_type.value_or(""));
        }));
      });

  (void)table.add({"get_feedback_stats", Task, {}}, [](CommandContext& ctx) -> Answer {
    return answer(in_store(ctx, [](store::LocalStore& s) { return count_feedback(s); }), feedback_stats_json);
  });

  // The tag kind is checked before the store, so it is refused even with
  // no library open.
  (void)table.add({"tag_conversation", Task, {{"conversationId", Text}, {"what", Text}, {"note", OptText}}},
                  [](CommandContext& ctx) -> Answer {
                    auto conversation_id = ctx.args.text("conversationId");
                    auto what = ctx.args.text("what");
                    auto note = ctx.args.opt_text("note");
                    // The order decides which error a caller sees: missing state first, then a
                    // wrong tag, and only then what in_store reports about the store.
                    if (auto state = ctx.state(); !state) return fail(state.error());
                    if (!is_session_tag(what)) return fail("tag must be 'feature-request' or 'feedback'");
                    return answer_null(in_store(
                        ctx, [&](store::LocalStore& s) { return store::conv_tag(s, conversation_id, what, note); }));
                  });

  (void)table.add({"get_reward_stats", Task, {}}, [](CommandContext& ctx) -> Answer {
    return answer(in_store(ctx, [](store::LocalStore& s) { return store::reward_stats(s); }),
                  [](const nlohmann::json& stats) { return dynamic_json(stats); });
  });

  (void)table.add({"get_reward_last", Task, {}}, [](CommandContext& ctx) -> Answer {
    return answer(in_store(ctx, [](store::LocalStore& s) { return store::reward_last(s); }),
                  [](const std::optional<store::RewardRecord>& last) -> nlohmann::ordered_json {
                    // Having no reward record yet is a success answered as null; a failed read has
                    // already left through answer with its error.
                    if (!last) return nullptr;
                    return sorted_record_json(*last);
                  });
  });

  // Reading and marking are one step of the store, so concurrent exports
  // hand out each row once and a failed mark leaves every row unexported.
  (void)table.add({"reward_export_unsynced", Task, {{"limit", OptU32}, {"markSynced", OptBool}}},
                  [](CommandContext& ctx) -> Answer {
                    auto limit = ctx.args.opt_u32("limit");
                    auto mark_synced = ctx.args.opt_bool("markSynced");
                    return answer_sorted_list(in_store(ctx, [&](store::LocalStore& s) {
                      // Leaving out markSynced passes false, so rows are marked only on an
                      // explicit request.
                      return store::reward_export_unsynced(s, limit.value_or(kDefaultExportLimit),
                                                           mark_synced.value_or(false));
                    }));
                  });
}

}  // namespace lumra::workspace
