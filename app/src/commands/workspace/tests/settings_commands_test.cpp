// Key-value settings and the automatic update switch.
#include "workspace_fixture.h"

namespace lumra::workspace::testing {
namespace {

TEST_F(Workspace, KvRoundTripsAnyJsonValue) {
  const std::string at = R"("namespace":"ui","key":"layout")";
  // A pair that was never stored answers null, the same as a stored null, so the caller cannot
  // tell the two apart.
  EXPECT_EQ(ok("kv_get", "{" + at + "}"), "null");
  // Each entry holds the value sent and the text expected back. Object keys come back sorted,
  // arrays keep their order, and 2.0 must not shrink to 2.
  const std::pair<const char*, const char*> values[] = {
      {R"("text")", R"("text")"},  // a string, not its JSON text
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
      {"[3,1,2]", "[3,1,2]"},
      {"1.5", "1.5"},
      {"2.0", "2.0"},
      {"false", "false"},
      {"null", "null"},
  };
  // Each pass writes to the same key, so this also shows that a later value replaces the earlier
  // one.
  for (const auto& [stored, answered] : values) {
    EXPECT_EQ(ok("kv_set", "{" + at + R"(,"value":)" + stored + "}"), "null");
    EXPECT_EQ(ok("kv_get", "{" + at + "}"), answered) << stored;
  }
  // Namespaces keep pairs apart.
  ok("kv_set", R"({"namespace":"other","key":"layout","value":1})");
  // The loop ended by storing null, and the 1 written under the other namespace must not show
  // here.
  EXPECT_EQ(ok("kv_get", "{" + at + "}"), "null");
  EXPECT_EQ(ok("kv_get", R"({"namespace":"other","key":"layout"})"), "1");
}

TEST_F(Workspace, KvGetOfAStoredTextThatIsNoJsonAnswersTheReaderError) {
  ok("kv_set", R"({"namespace":"n","key":"k","value":1})");
  sql("UPDATE kv SET value = '{broken' WHERE namespace = 'n' AND key = 'k'");
  std::string e = error("kv_get", R"({"namespace":"n","key":"k"})");
  EXPECT_NE(e.find("parse error"), std::string::npos) << e;
}

TEST_F(Workspace, AutoUpdateIsOnUnlessStoredAsFalse) {
  EXPECT_EQ(ok("get_auto_update"), "true");
  EXPECT_EQ(ok("set_auto_update", R"({"enabled":false})"), "null");
  EXPECT_EQ(ok("get_auto_update"), "false");
  // The switch is an ordinary pair in the settings namespace, so it can be read and written
  // through the kv commands too.
  EXPECT_EQ(ok("kv_get", R"({"namespace":"settings","key":"auto_update_check"})"), "false");
  // Only the JSON value false turns the switch off. The string "false", zero, null and empty
  // containers all leave it on.
  for (const char* other : {R"("false")", "0", "null", "[]", "{}"}) {
    ok("kv_set", std::string(R"({"namespace":"settings","key":"auto_update_check","value":)") + other + "}");
    EXPECT_EQ(ok("get_auto_update"), "true") << other;
  }
  EXPECT_EQ(ok("set_auto_update", R"({"enabled":true})"), "null");
  EXPECT_EQ(ok("get_auto_update"), "true");
  // A wrong type changes nothing.
  ok("set_auto_update", R"({"enabled":false})");
  EXPECT_NE(error("set_auto_update", R"({"enabled":"true"})").find("expected a boolean"), std::string::npos);
  EXPECT_EQ(ok("get_auto_update"), "false");
}

TEST_F(Workspace, AutoUpdateWithoutALibraryReadsOnAndWritesNothing) {
  // Off is stored first, so the "true" read after closing must be the default and not the stored
  // value.
  ok("set_auto_update", R"({"enabled":false})");
  close_store();
  EXPECT_EQ(ok("get_auto_update"), "true");
  // The switch answers as usual without a library, although there is nowhere to store the value;
  // kv_get reports the closed library instead.
  EXPECT_EQ(ok("set_auto_update", R"({"enabled":true})"), "null");
  EXPECT_EQ(error("kv_get", R"({"namespace":"settings","key":"auto_update_check"})"), "Local store not initialized");
}

}  // namespace
}  // namespace lumra::workspace::testing
