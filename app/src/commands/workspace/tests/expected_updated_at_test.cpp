// Saves that name the updated_at their writer last saw: the same rules for
// documents, notes and spreadsheets, so one table of record kinds drives
// every case.
#include <future>

#include "workspace_fixture.h"

namespace lumra::workspace::testing {
namespace {

struct RecordKind {
  std::string noun;
  std::string create_command;
  std::string create_args;
  std::string update_command;
  std::string field;  // what a save writes: "content" or "data"
  std::string table;
  std::string unknown_id_error;
};

std::ostream& operator<<(std::ostream& out, const RecordKind& k) { return out << k.noun; }

const RecordKind kKinds[] = {
    {"document", "create_document", R"({"title":"T","docType":"d","content":"first words"})", "update_document",
     "content", "documents",
     "document 'nope' does not exist \u2014 look up the real document_id with list_documents before editing"},
    {"note", "create_note", R"({"title":"T","content":"first words"})", "update_note", "content", "notes",
     "Query returned no rows"},
    {"spreadsheet", "create_spreadsheet_cmd", R"({"title":"T","data":{"words":"first words"}})",
     "update_spreadsheet_cmd", "data", "spreadsheets", "Fetch current spreadsheet"},
};

class ExpectedUpdatedAt : public Workspace, public ::testing::WithParamInterface<RecordKind> {
 protected:
  const RecordKind& kind() const { return GetParam(); }

  std::string refusal() const {
    return "Changed elsewhere: the stored " + kind().noun + " is newer than the copy being saved.";
  }

  // The value a save writes, told apart by `words`.
  json field_value(const std::string& words) const {
    return kind().field == "data" ? json{{"words", words}} : json(words);
  }

  json create() { return value(kind().create_command, kind().create_args); }

  // An update's arguments: the field, and the stamp when one is given.
  std::string save_args(const std::string& id, const std::string& words,
                        const std::optional<std::string>& expected) const {
    json args{{"id", id}, {kind().field, field_value(words)}};
    if (expected) args["expectedUpdatedAt"] = *expected;
    return args.dump();
  }

  // The record as stored now.
  json stored(const std::string& id) {
    if (kind().noun == "document") return value("get_document", json{{"id", id}}.dump());
    if (kind().noun == "note") return value("get_note", json{{"id", id}}.dump());
    for (const auto& s : value("get_spreadsheets"))
      if (s["id"] == id) return s;
    ADD_FAILURE() << "no spreadsheet " << id;
    return nullptr;
  }

  void set_stamp(const std::string& id, const std::string& stamp) {
    sql("UPDATE " + kind().table + " SET updated_at = '" + stamp + "' WHERE id = '" + id + "'");
  }
};

TEST_P(ExpectedUpdatedAt, AWriterHoldingTheStoredStampSavesAndGetsTheNextOne) {
  json record = create();
  const std::string id = record["id"];
  std::string stamp = record["updated_at"];
  // Each answer's updated_at is what the writer sends next time.
  for (const char* words : {"second words", "third words", "fourth words"}) {
    json saved = value(kind().update_command, save_args(id, words, stamp));
    EXPECT_EQ(saved[kind().field], field_value(words));
    EXPECT_GT(saved["updated_at"].get<std::string>(), stamp);
    stamp = saved["updated_at"];
  }
  EXPECT_EQ(stored(id)["updated_at"], stamp);
}

TEST_P(ExpectedUpdatedAt, AStaleWriterIsRefusedAndChangesNothing) {
  json record = create();
  const std::string id = record["id"];
  const std::string first_stamp = record["updated_at"];
  json other = value(kind().update_command, save_args(id, "other tab words", std::nullopt));
  const json before = stored(id);

  // The copy read before the other tab's save, a stamp in another form,
  // a title alone and a save of nothing are all refused.
  const std::string stale_args[] = {
      save_args(id, "stale words", first_stamp),
      save_args(id, "stale words", "2000-01-01T00:00:00+00:00"),
      json{{"id", id}, {"title", "Stale title"}, {"expectedUpdatedAt", first_stamp}}.dump(),
      json{{"id", id}, {"expectedUpdatedAt", first_stamp}}.dump(),
  };
  for (const auto& args : stale_args) EXPECT_EQ(error(kind().update_command, args), refusal()) << args;
  EXPECT_EQ(stored(id), before);
  EXPECT_EQ(before["updated_at"], other["updated_at"]);
  EXPECT_EQ(count("SELECT COUNT(*) FROM content_chunks WHERE content LIKE '%stale%'"), 0);

  // With the stamp it now holds, the same writer saves.
  EXPECT_EQ(value(kind().update_command, save_args(id, "merged words", other["updated_at"]))[kind().field],
            field_value("merged words"));
}

TEST_P(ExpectedUpdatedAt, WithoutAStampTheLaterSaveWinsAsBefore) {
  json record = create();
  const std::string id = record["id"];
  (void)value(kind().update_command, save_args(id, "other tab words", std::nullopt));
  json saved = value(kind().update_command, save_args(id, "last words", std::nullopt));
  EXPECT_EQ(saved[kind().field], field_value("last words"));
  json with_null = json::parse(save_args(id, "null stamp words", std::nullopt));
  with_null["expectedUpdatedAt"] = nullptr;
  EXPECT_EQ(value(kind().update_command, with_null.dump())[kind().field], field_value("null stamp words"));
}

TEST_P(ExpectedUpdatedAt, AnUnknownIdAnswersItsNotFoundErrorAndWritesNothing) {
  (void)create();
  EXPECT_EQ(error(kind().update_command, save_args("nope", "new words", "2025-03-04T09:15:27+00:00")),
            kind().unknown_id_error);
  EXPECT_EQ(count("SELECT COUNT(*) FROM " + kind().table), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM content_chunks WHERE content LIKE '%new words%'"), 0);
}

TEST_P(ExpectedUpdatedAt, OfTwoWritersHoldingOneStampExactlyOneWins) {
  json record = create();
  const std::string id = record["id"];
  std::string stamp = record["updated_at"];
  for (int round = 0; round < 20; ++round) {
    // Both saves are in flight at once on the command workers.
    std::promise<dispatch::Answer> a_done, b_done;
    auto a_answer = a_done.get_future(), b_answer = b_done.get_future();
    const std::string a_words = "writer a round " + std::to_string(round);
    const std::string b_words = "writer b round " + std::to_string(round);
    auto send = [&](const std::string& words, std::promise<dispatch::Answer>& done) {
      return dispatcher->invoke(kind().update_command, dispatch::Payload::json(json::parse(save_args(id, words, stamp))),
                                [&done](dispatch::Answer x) { done.set_value(std::move(x)); });
    };
    ASSERT_TRUE(send(a_words, a_done));
    ASSERT_TRUE(send(b_words, b_done));
    dispatch::Answer a = a_answer.get(), b = b_answer.get();
    ASSERT_NE(a.has_value(), b.has_value()) << "round " << round;
    const dispatch::Answer& won = a ? a : b;
    const dispatch::Answer& lost = a ? b : a;
    EXPECT_EQ(lost.error(), refusal());
    const json winner = json::parse(won->dump());
    EXPECT_EQ(winner[kind().field], field_value(a ? a_words : b_words));
    EXPECT_EQ(stored(id)[kind().field], winner[kind().field]);
    stamp = winner["updated_at"];
  }
}

TEST_P(ExpectedUpdatedAt, StampsFromOtherWritersAreMatchedAndMovedPast) {
  json record = create();
  const std::string id = record["id"];
  // The database's default time text and a stamp ahead of the clock (one
  // written before the clock was set back): each is matched as it stands,
  // and the save's stamp sorts after it.
  for (const std::string old_stamp : {"2025-03-04 09:15:27", "2200-01-01T00:00:00+00:00"}) {
    set_stamp(id, old_stamp);
    json saved = value(kind().update_command, save_args(id, "after " + old_stamp, old_stamp));
    const std::string next = saved["updated_at"];
    EXPECT_GT(next, old_stamp);
    EXPECT_TRUE(next.ends_with("+00:00")) << next;
    EXPECT_TRUE(next.size() > 10 && next[10] == 'T') << next;
    EXPECT_EQ(value(kind().update_command, save_args(id, "again", next))[kind().field], field_value("again"));
  }
}

INSTANTIATE_TEST_SUITE_P(Records, ExpectedUpdatedAt, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<RecordKind>& info) { return info.param.noun; });

}  // namespace
}  // namespace lumra::workspace::testing
