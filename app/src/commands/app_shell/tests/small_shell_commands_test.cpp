// Diagnostics, identity and version through the dispatcher.
#include "commands/app_shell/diag_entry.h"
#include "commands/app_shell/tests/shell_fixture.h"

namespace lumra::app_shell::testing {
namespace {

using SmallCommands = ShellCommands;

TEST_F(SmallCommands, DiagLogChecksTheEntryAndKeepsNothing) {
  const std::string prefix = "invalid args `entry` for command `diag_log`: ";
  struct Case {
    std::string entry;
    std::string error;  // empty: answered null
  };
  // `ts` may be negative, null or as large as 9223372036854775807; one more is an invalid value,
  // while 2.0 is an invalid type although it is whole. Null is accepted for `ts` and `meta`, but
  // not for the strings, `stack` included.
  for (const Case& c : std::vector<Case>{
           {R"({"type":"error","message":"boom"})", ""},
           {R"({"type":"error","message":"boom","stack":"at x","meta":{"a":[1]},"ts":-5,"other":1})", ""},
           {R"({"type":"error","message":"boom","ts":null,"meta":null})", ""},
           {R"({"type":"error","message":"boom","ts":9223372036854775807})", ""},
           {R"({"type":"error"})", "missing field `message`"},
           {R"({})", "missing field `type`"},
           {R"({"type":"error","message":"boom","ts":1.5})", "invalid type: floating point `1.5`, expected i64"},
           {R"({"type":"error","message":"boom","ts":2.0})", "invalid type: floating point `2.0`, expected i64"},
           {R"({"type":"error","message":"boom","ts":9223372036854775808})",
            "invalid value: integer `9223372036854775808`, expected i64"},
           {R"({"type":"error","message":"boom","ts":"5"})", "invalid type: string \"5\", expected i64"},
           {R"({"type":"error","message":"boom","stack":null})", "invalid type: null, expected a string"},
           {R"({"type":null,"message":"boom"})", "invalid type: null, expected a string"},
           {R"({"type":"error","message":7})", "invalid type: integer `7`, expected a string"},
           // A wrong member is reported before a missing one.
           {R"({"ts":1.5})", "invalid type: floating point `1.5`, expected i64"},
           {R"("error")", "invalid type: string \"error\", expected struct DiagEntry"},
           {R"(["error","boom"])", "invalid type: sequence, expected struct DiagEntry"},
       }) {
    SCOPED_TRACE(c.entry);
    // The entry is parsed first so that it travels as a JSON value; sent as text, each case would
    // fail as a string.
    auto answer = call("diag_log", {{"entry", json::parse(c.entry)}});
    if (c.error.empty()) {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ(answer->dump(), "null");
    } else {
      ASSERT_FALSE(answer);
      // read_diag_entry gives only the detail; the command puts the argument and command names in
      // front.
      EXPECT_EQ(answer.error(), prefix + c.error);
    }
  }
  // An argument left out altogether is reported with the same prefix.
  EXPECT_EQ(error("diag_log"), prefix + "command diag_log missing required key entry");
  // None of the calls above, accepted or refused, left a file in the data directory.
  EXPECT_TRUE(entries(data_dir()).empty());
}

// Calls the reader directly, because diag_log drops the entry and its answer cannot show what was
// read.
TEST(DiagEntry, KeepsTheFieldsItRead) {
  auto entry = read_diag_entry(nlohmann::json::parse(R"({"type":"t","message":"m","meta":[1],"ts":12})"));
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(entry->type, "t");
  EXPECT_EQ(entry->message, "m");
  // An absent stack reads as an empty string.
  EXPECT_EQ(entry->stack, "");
  EXPECT_EQ(entry->meta, nlohmann::json::parse("[1]"));
  EXPECT_EQ(entry->ts, 12);
}

TEST_F(SmallCommands, DiagReadAnswersAnEmptyListWhateverTheLimitAndDiagClearNull) {
  // The limit may be a number, left out or null; the answer is the same empty list.
  for (const json& args : {json::parse(R"({"limit":10})"), json::object(), json::parse(R"({"limit":null})")})
    EXPECT_EQ(ok("diag_read", args), "[]") << args.dump();
  // The argument is still checked, though the command does not use it: -1 is a whole number out of
  // range, so its value is invalid, while 2.5 below has the wrong type.
  EXPECT_EQ(error("diag_read", {{"limit", -1}}),
            "invalid args `limit` for command `diag_read`: invalid value: integer `-1`, expected u64");
  EXPECT_EQ(error("diag_read", {{"limit", 2.5}}),
            "invalid args `limit` for command `diag_read`: invalid type: floating point `2.5`, expected u64");
  EXPECT_EQ(ok("diag_clear"), "null");
}

TEST_F(SmallCommands, AppInfoInSortedKeyOrderWithTheVersionGetCurrentVersionAnswers) {
  // ok returns JSON text, so the version keeps its quotes and can be put into the expected object
  // below as it is.
  const std::string version = ok("get_current_version");
  EXPECT_EQ(version, "\"0.1.17\"");
  // Compared as text, because comparing parsed objects would not show the key order. The notices
  // go through dump, which quotes and escapes them as the answer does.
  EXPECT_EQ(ok("get_app_info"), std::string(R"({"copyright":)") + json(LUMRA_COPYRIGHT).dump() +
                                    R"(,"name":"LUMRA AI","platform":"linux","third_party":)" +
                                    json(LUMRA_THIRD_PARTY).dump() + R"(,"version":)" + version + "}");
}

}  // namespace
}  // namespace lumra::app_shell::testing
