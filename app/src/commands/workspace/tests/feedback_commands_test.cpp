// Feedback, session tags, reward records and the tool audit through the
// dispatcher on a temporary library seeded through the store.
#include <set>
#include <thread>

#include "conversations/conversations.h"
#include "reward/reward.h"
#include "tool_audit/tool_audit.h"
#include "workspace_fixture.h"

namespace lumra::workspace::testing {
namespace {

namespace audit = store::tool_audit;

// The declared order of the record, which is not alphabetical. The reward and audit lists below
// are in sorted order, so the two kinds of answer must not be given a common key order.
const std::vector<std::string> kFeedbackKeys = {"id",           "prompt",   "response", "rating",
                                                "scope_domain", "doc_type", "synced",   "created_at"};
const std::vector<std::string> kRewardKeys = {"canonical",  "casual_no_tool", "confirm_present", "created_at",
                                              "fired_tool", "id",             "intent_class",    "invented",
                                              "reward",     "right_tool",     "synced",          "tool_name"};
const std::vector<std::string> kAuditKeys = {"block_reason", "created_at", "id", "status", "tool_name"};

class Quality : public Workspace {
 protected:
  // Reward rows created one second apart, oldest first.
  std::vector<std::string> rewards(int n) {
    std::vector<std::string> ids;
    for (int i = 0; i < n; ++i) {
      store::RewardRecord r;
      // Even rows are dialogue without a tool and odd rows are tool calls, so three rows hold
      // exactly one fired tool and two intent classes. Rewards rise by 0.25, which a double holds
      // exactly, and so can be compared with EXPECT_EQ.
      r.intent_class = i % 2 ? "tool" : "dialogue";
      r.tool_name = i % 2 ? std::optional<std::string>("web_search") : std::nullopt;
      r.fired_tool = i % 2;
      r.reward = 0.25 * i;
      auto id = store::reward_create(store(), r);
      EXPECT_TRUE(id) << id.error();
      char at[32];
      // Row 119 gets 2030-01-01 00:01:59. The zero-padded fields keep the text order equal to the
      // time order.
      std::snprintf(at, sizeof at, "2030-01-01 %02d:%02d:%02d", i / 3600, i / 60 % 60, i % 60);
      // Overwriting the creation time gives each row its own second. Rows inserted in quick
      // succession could otherwise share a time, and the tests on oldest and newest would have no
      // fixed answer.
      sql("UPDATE reward_audit SET created_at = '" + std::string(at) + "' WHERE id = '" + *id + "'");
      ids.push_back(*id);
    }
    return ids;
  }
  static std::vector<std::string> ids(const json& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item["id"]);
    return out;
  }
  // Inserts the passes first and then the fails: with 2 and 1, f1 and f2 pass and f3 fails. The
  // recursive query yields its first row even for a total of zero, so the last WHERE is what keeps
  // that case empty. Ids restart at f1 on each call, which is why the caller clears the table in
  // between.
  void feedback_rows(int pass, int fail) {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(pass + fail) +
        ") INSERT INTO feedback (id, prompt, response, rating) SELECT 'f' || i, 'p', 'r', "
        "CASE WHEN i <= " + std::to_string(pass) + " THEN 'pass' ELSE 'fail' END FROM n WHERE " +
        std::to_string(pass + fail) + " > 0");
  }
};

TEST_F(Quality, SubmitFeedbackKeepsDeclaredOrderAndRefusesOtherRatings) {
  const std::string text = ok("submit_feedback", R"({"prompt":"p","response":"r","rating":"pass"})");
  // The order is read from the raw answer, because parsing into a sorted JSON object would lose
  // it.
  EXPECT_EQ(keys_in_order(text), kFeedbackKeys);
  json record = json::parse(text);
  EXPECT_EQ(record["scope_domain"], "");
  EXPECT_EQ(record["doc_type"], "");
  EXPECT_EQ(record["synced"], false);
  EXPECT_EQ(record["created_at"].get<std::string>().size(), 19u);  // the database's own time
  json full = value("submit_feedback",
                    R"({"prompt":"p","response":"r","rating":"fail","scopeDomain":"legal","docType":"memo"})");
  EXPECT_EQ(full["scope_domain"], "legal");
  EXPECT_EQ(full["doc_type"], "memo");

  // A wrong rating is stopped by the table's own CHECK constraint, and the database's message
  // reaches the caller. The comparison is exact, so a capital letter or an empty string is refused
  // too.
  for (const char* rating : {"good", "Pass", ""}) {
    std::string e = error("submit_feedback", std::string(R"({"prompt":"p","response":"r","rating":)") + q(rating) + "}");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the database's message open.
    EXPECT_EQ(e.rfind("CHECK constraint failed", 0), 0u) << e;
  }
  // Only the two accepted calls left a row; the three refused ones stored nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM feedback"), 2);
}

TEST_F(Quality, FeedbackStatsRoundThePassRateAndKeepItAFloat) {
  // With no rows there is nothing to divide by, and the rate is 0.0. It is still written with a
  // decimal point, so readers get the same JSON number kind as for other rates.
  EXPECT_EQ(ok("get_feedback_stats"), R"({"fail":0,"pass":0,"pass_rate":0.0,"total":0,"unsynced":0})");
  struct Case {
    int pass, fail;
    const char* rate;
  };
  // Halves go away from zero: 1 of 200 is 0.5 % and shows as 1.
  const Case cases[] = {{1, 7, "13.0"}, {2, 1, "67.0"}, {5, 3, "63.0"}, {1, 199, "1.0"},
                        {0, 4, "0.0"},  {4, 0, "100.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    sql("DELETE FROM feedback");
    feedback_rows(c.pass, c.fail);
    // With rowids counted from 1, the even rows become synced and the odd ones stay unsynced. That
    // leaves half the total, rounded up: 3 rows leave 2, and 8 rows leave 4, which is the (total +
    // 1) / 2 expected below.
    sql("UPDATE feedback SET synced = 1 WHERE rowid % 2 = 0");
    const int total = c.pass + c.fail;
    EXPECT_EQ(ok("get_feedback_stats"), "{\"fail\":" + std::to_string(c.fail) + ",\"pass\":" + std::to_string(c.pass) +
                                            ",\"pass_rate\":" + c.rate + ",\"total\":" + std::to_string(total) +
                                            ",\"unsynced\":" + std::to_string((total + 1) / 2) + "}");
  }
  // A database failure must come back as an error with its own text, not as the zero counts of an
  // empty table.
  sql("DROP TABLE feedback");
  EXPECT_EQ(error("get_feedback_stats"), "no such table: feedback");
}

TEST_F(Quality, TagKindIsCheckedBeforeTheLibrary) {
  auto c = store::conv_create(store(), std::string("Chat"), "general", false, std::nullopt);
  ASSERT_TRUE(c);
  const std::string on = R"({"conversationId":)" + q(c->id);
  const std::string refused = "tag must be 'feature-request' or 'feedback'";
  // The kind must match exactly: a capital letter, a trailing blank, an unknown word and an empty
  // string all get the same refusal.
  for (const char* what : {"Feedback", "feedback ", "bug", ""})
    EXPECT_EQ(error("tag_conversation", on + R"(,"what":)" + q(what) + "}"), refused) << what;

  EXPECT_EQ(ok("tag_conversation", on + R"(,"what":"feedback"})"), "null");
  EXPECT_EQ(ok("tag_conversation", on + R"(,"what":"feedback","note":"second"})"), "null");
  EXPECT_EQ(ok("tag_conversation", on + R"(,"what":"feature-request","note":"dark mode"})"), "null");
  const std::string listed = ok("get_conversations");
  json tags = json::parse(listed)[0]["metadata"]["session_tags"];
  // The first feedback tag wins: the later call with the note "second" still answers null, but
  // neither adds a tag nor fills in the missing note of the first.
  ASSERT_EQ(tags.size(), 2u);  // a second tag of the same type adds none
  EXPECT_EQ(tags[0]["type"], "feedback");
  EXPECT_TRUE(tags[0]["note"].is_null());
  EXPECT_EQ(tags[1]["type"], "feature-request");
  EXPECT_EQ(tags[1]["note"], "dark mode");
  // Looks in the raw text for a tag object that starts with its "at" key, since the parsed copy
  // cannot show the order in which the keys were sent.
  EXPECT_NE(listed.find(R"({"at":")"), std::string::npos) << listed;

  EXPECT_EQ(error("tag_conversation", R"({"conversationId":"nobody","what":"feedback"})"), "conversation not found");

  // With the store closed, a bad kind still gets the kind error and only a good kind reaches the
  // store error. This proves the order of the two checks.
  close_store();
  EXPECT_EQ(error("tag_conversation", on + R"(,"what":"Feedback"})"), refused);
  EXPECT_EQ(error("tag_conversation", on + R"(,"what":"feedback"})"), "Local store not initialized");
}

TEST_F(Quality, RewardLastAndStats) {
  EXPECT_EQ(ok("get_reward_last"), "null");
  EXPECT_EQ(ok("get_reward_stats"),
            R"({"by_intent_class":[],"canonical":0,"casual_no_tool":0,"confirm_present":0,"fired_tool":0,)"
            R"("invented":0,"max_reward":0.0,"min_reward":0.0,"right_tool":0,"total":0})");
  auto made = rewards(3);
  const std::string last = ok("get_reward_last");
  EXPECT_EQ(keys_in_order(last), kRewardKeys);
  // The last record is the one with the latest creation time. Row 2 of three carries the reward 2
  // * 0.25 = 0.5, which is also the maximum in the statistics below.
  EXPECT_EQ(json::parse(last)["id"], made[2]);
  EXPECT_EQ(json::parse(last)["reward"], 0.5);

  const std::string stats = ok("get_reward_stats");
  // The ordered parser keeps the keys as they were sent, so dumping an inner object again still
  // shows the order of the answer.
  auto parsed = nlohmann::ordered_json::parse(stats);
  EXPECT_EQ(parsed["total"], 3);
  EXPECT_EQ(parsed["fired_tool"], 1);
  EXPECT_EQ(parsed["max_reward"], 0.5);
  ASSERT_EQ(parsed["by_intent_class"].size(), 2u);
  EXPECT_EQ(keys_in_order(parsed["by_intent_class"][0].dump()),
            (std::vector<std::string>{"avg_reward", "canonical_rate", "casual_no_tool_rate", "confirm_rate", "count",
                                      "intent_class", "invented_rate", "right_tool_rate"}));
}

TEST_F(Quality, ExportHandsOutTheOldestAndMarksOnlyWhenAsked) {
  auto made = rewards(120);
  const std::string text = ok("reward_export_unsynced");
  auto parsed = nlohmann::ordered_json::parse(text);
  // Without a limit, 100 of the 120 rows are handed out, the oldest first. Reading without
  // markSynced leaves the rows unsynced, so the same ones can be exported again below.
  ASSERT_EQ(parsed.size(), 100u);
  EXPECT_EQ(keys_in_order(parsed[0].dump()), kRewardKeys);
  EXPECT_EQ(ids(json::parse(text)), std::vector<std::string>(made.begin(), made.begin() + 100));
  EXPECT_EQ(count("SELECT COUNT(*) FROM reward_audit WHERE synced = 1"), 0);

  // A limit of zero is a real limit and not a request for the default: it returns nothing and so
  // marks nothing, and the next export still starts at the oldest row.
  EXPECT_EQ(ok("reward_export_unsynced", R"({"limit":0,"markSynced":true})"), "[]");
  json first = value("reward_export_unsynced", R"({"limit":50,"markSynced":true})");
  json second = value("reward_export_unsynced", R"({"limit":50,"markSynced":true})");
  EXPECT_EQ(ids(first), std::vector<std::string>(made.begin(), made.begin() + 50));
  EXPECT_EQ(ids(second), std::vector<std::string>(made.begin() + 50, made.begin() + 100));
  for (const auto& r : first) EXPECT_EQ(r["synced"], false);  // as read, before the mark
  EXPECT_EQ(count("SELECT COUNT(*) FROM reward_audit WHERE synced = 1"), 100);
  // A null markSynced counts as not given, so the remaining 20 rows are read but not marked. The
  // newest row is among them, which is why it is still unsynced in the last check.
  EXPECT_EQ(ids(value("reward_export_unsynced", R"({"markSynced":null})")),
            std::vector<std::string>(made.begin() + 100, made.end()));
  EXPECT_EQ(value("get_reward_last")["synced"], false);
}

TEST_F(Quality, AFailedMarkMarksNothing) {
  auto made = rewards(5);
  // The trigger fails on the fourth of five rows. In SQLite, RAISE(ABORT) undoes only the
  // statement that hit it, so marks set by earlier statements would survive unless the whole
  // export is rolled back as one transaction.
  sql("CREATE TRIGGER refuse_mark BEFORE UPDATE OF synced ON reward_audit WHEN NEW.id = '" + made[3] +
      "' BEGIN SELECT RAISE(ABORT, 'export refused'); END");
  EXPECT_EQ(error("reward_export_unsynced", R"({"markSynced":true})"), "export refused");
  EXPECT_EQ(count("SELECT COUNT(*) FROM reward_audit WHERE synced = 1"), 0);
  sql("DROP TRIGGER refuse_mark");
  // After the failed attempt all five rows are still there to be exported, in their old order, and
  // a successful mark then leaves nothing for the next call.
  EXPECT_EQ(ids(value("reward_export_unsynced", R"({"markSynced":true})")), made);
  EXPECT_EQ(ok("reward_export_unsynced", R"({"markSynced":true})"), "[]");
}

// Reading the unsynced rows and marking them must be one step against other exports. If two
// threads could read before either one marks, both would hand out the same rows.
TEST_F(Quality, ConcurrentExportsHandOutEachRowOnce) {
  auto made = rewards(200);
  std::vector<std::vector<std::string>> handed(8);
  std::vector<std::thread> exporters;
  for (size_t t = 0; t < handed.size(); ++t) {
    // Each thread writes only to its own list, and the outer vector is not resized while they run,
    // so the lists need no lock. A thread stops at an empty batch or an error; rows left behind by
    // an error show up in the checks below.
    exporters.emplace_back([&, t] {
      while (true) {
        auto a = call("reward_export_unsynced", R"({"limit":7,"markSynced":true})");
        if (!a || a->empty()) return;
        for (const auto& r : *a) handed[t].push_back(r["id"].get<std::string>());
      }
    });
  }
  for (auto& e : exporters) e.join();
  // The multiset keeps duplicates, so its size reveals a row that was handed out twice, while the
  // comparison as sets reveals one that was lost. Both are needed, as one duplicate and one loss
  // would cancel out in the size.
  std::multiset<std::string> all;
  for (const auto& list : handed) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), made.size());
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()), std::set<std::string>(made.begin(), made.end()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM reward_audit WHERE synced = 0"), 0);
}

TEST_F(Quality, AuditEntriesSortedNewestFirstAndBlockedOnly) {
  struct Row {
    const char* tool;
    audit::ToolAuditStatus status;
    std::optional<std::string> reason;
  };
  const Row rows[] = {{"web_search", audit::ToolAuditStatus::Executed, std::nullopt},
                      {"ghost_tool", audit::ToolAuditStatus::Hallucinated, std::string("unknown tool")},
                      {"read_file", audit::ToolAuditStatus::Failed, std::nullopt},
                      {"execute_code", audit::ToolAuditStatus::Disabled, std::string("Not available")}};
  std::vector<std::string> made;
  for (size_t i = 0; i < std::size(rows); ++i) {
    auto id = audit::insert_entry(store().conn, rows[i].tool, rows[i].status, rows[i].reason);
    ASSERT_TRUE(id);
    // The row index becomes the last digit of the second, so this form of the time works for at
    // most ten rows.
    sql("UPDATE tool_audit SET created_at = '2030-01-01 00:00:0" + std::to_string(i) + "' WHERE id = '" + *id + "'");
    made.push_back(*id);
  }
  const std::string text = ok("get_tool_audit_recent");
  EXPECT_EQ(text.rfind(R"([{"block_reason":"Not available","created_at":"2030-01-01 00:00:03","id":)", 0), 0u) << text;
  auto parsed = nlohmann::ordered_json::parse(text);
  for (const auto& e : parsed) EXPECT_EQ(keys_in_order(e.dump()), kAuditKeys);
  EXPECT_EQ(ids(json::parse(text)), (std::vector<std::string>{made[3], made[2], made[1], made[0]}));
  EXPECT_TRUE(parsed[1]["block_reason"].is_null());
  EXPECT_EQ(ids(value("get_tool_audit_recent", R"({"limit":2})")), (std::vector<std::string>{made[3], made[2]}));
  EXPECT_EQ(ok("get_tool_audit_recent", R"({"limit":0})"), "[]");
  // Blocked covers the hallucinated and the disabled call. The failed one is left out, although it
  // did not succeed either.
  EXPECT_EQ(ids(value("get_tool_audit_blocked")), (std::vector<std::string>{made[3], made[1]}));
  EXPECT_EQ(ids(value("get_tool_audit_blocked", R"({"limit":null})")), (std::vector<std::string>{made[3], made[1]}));

  EXPECT_EQ(error("get_tool_audit_recent", R"({"limit":-1})"),
            "invalid args `limit` for command `get_tool_audit_recent`: invalid value: integer `-1`, expected u32");
  EXPECT_EQ(error("get_tool_audit_blocked", R"({"limit":2.5})"),
            "invalid args `limit` for command `get_tool_audit_blocked`: invalid type: floating point `2.5`, expected "
            "u32");
}

TEST_F(Quality, AuditListsDefaultToFifty) {
  // All 60 rows are hallucinated, so they qualify for both lists, and only the default limit can
  // cut each answer to 50.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
      "INSERT INTO tool_audit (id, tool_name, status) SELECT 'a' || i, 'ghost', 'hallucinated' FROM n");
  EXPECT_EQ(value("get_tool_audit_recent").size(), 50u);
  EXPECT_EQ(value("get_tool_audit_blocked").size(), 50u);
}

TEST_F(Quality, AuditStatsSortedWithNamedCountPairs) {
  // With no calls at all the success rate is 1.0, unlike the feedback pass rate, which starts at
  // 0.0.
  EXPECT_EQ(ok("get_tool_audit_stats"),
            R"({"disabled":0,"executed":0,"failed":0,"hallucinated":0,"success_rate":1.0,)"
            R"("top_hallucinations":[],"total_calls":0})");
  sql("INSERT INTO tool_audit (id, tool_name, status) VALUES ('1', 'web_search', 'executed'), "
      "('2', 'web_search', 'executed'), ('3', 'ghost', 'hallucinated'), ('4', 'ghost', 'hallucinated'), "
      "('5', 'phantom', 'hallucinated'), ('6', 'read_file', 'failed'), ('7', 'edit_image', 'disabled'), "
      "('8', 'web_search', 'executed')");
  // The rate is the executed share of all calls, with the disabled and hallucinated ones in the
  // divisor: 3 of 8 is 0.375.
  EXPECT_EQ(ok("get_tool_audit_stats"),
            R"({"disabled":1,"executed":3,"failed":1,"hallucinated":3,"success_rate":0.375,)"
            R"("top_hallucinations":[["ghost",2],["phantom",1]],"total_calls":8})");

  // At most ten names, the most frequent first.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
      "INSERT INTO tool_audit (id, tool_name, status) SELECT 'h' || i, 'name' || i, 'hallucinated' FROM n");
  // There are now 14 hallucinated names: ghost, phantom and twelve new ones. Only ghost has two
  // calls; the others tie at one, so only the first place is compared.
  json top = value("get_tool_audit_stats")["top_hallucinations"];
  ASSERT_EQ(top.size(), 10u);
  EXPECT_EQ(top[0], json::parse(R"(["ghost",2])"));
}

TEST_F(Quality, QualityCommandsNeedTheLibrary) {
  close_store();
  for (const char* command : {"get_feedback_stats", "get_reward_stats", "get_reward_last", "reward_export_unsynced",
                              "get_tool_audit_recent", "get_tool_audit_blocked", "get_tool_audit_stats"})
    EXPECT_EQ(error(command), "Local store not initialized") << command;
  EXPECT_EQ(error("submit_feedback", R"({"prompt":"p","response":"r","rating":"pass"})"), "Local store not initialized");
  // The missing argument is reported although the library is closed, so arguments are read before
  // the store is looked at.
  EXPECT_EQ(error("submit_feedback", R"({"prompt":"p","rating":"pass"})"),
            "invalid args `response` for command `submit_feedback`: command submit_feedback missing required key "
            "response");
}

}  // namespace
}  // namespace lumra::workspace::testing
