// The argument readers every tool shares: each kind of value under a key,
// read by each reader, as a table.
#include "commands/tools/tool_args.h"

#include <gtest/gtest.h>

namespace lumra::tools {
namespace {

using nlohmann::json;

// Checks how tool arguments are read from JSON: which values a reader accepts and what it gives
// for the others. One row holds a value and the result expected from each reader, and the first
// test runs every row through all of them. The other tests cover the fallback to the chat's
// project and open document, and arguments that are not an object.
struct Row {
  const char* value;  // JSON text under the key; nullptr: the key is absent
  std::optional<std::string> text;
  std::optional<std::string> required;
  std::uint32_t limit;
  bool boolean;
  std::optional<std::vector<std::string>> texts;
};

TEST(ToolArgs, EachReaderOverEachKindOfValue) {
  using V = std::vector<std::string>;
  // Braces alone mean no value, while V{} is a list that is present but empty: "[]" is read as a
  // given list, null as none.
  const Row rows[] = {
      {nullptr, {}, {}, 20, false, {}},
      {"null", {}, {}, 20, false, {}},
      {"\"\"", "", {}, 20, false, {}},
      {"\"  \"", "  ", "  ", 20, false, {}},
      {"\"x\"", "x", "x", 20, false, {}},
      {"\"5\"", "5", "5", 20, false, {}},
      {"0", {}, {}, 0, false, {}},
      {"5", {}, {}, 5, false, {}},
      {"-1", {}, {}, 20, false, {}},
      {"5.0", {}, {}, 20, false, {}},
      {"4294967295", {}, {}, 4294967295u, false, {}},
      {"4294967299", {}, {}, 3, false, {}},
      {"18446744073709551615", {}, {}, 4294967295u, false, {}},
      {"18446744073709551616", {}, {}, 20, false, {}},
      {"true", {}, {}, 20, true, {}},
      {"false", {}, {}, 20, false, {}},
      {"[]", {}, {}, 20, false, V{}},
      {R"(["a", 5, null, "b", ["c"], {"d": 1}])", {}, {}, 20, false, V{"a", "b"}},
      {R"({"a": "b"})", {}, {}, 20, false, {}},
  };
  for (const auto& r : rows) {
    json args = json::object();
    // An absent key and a key holding null are separate rows, though the readers are expected to
    // treat them alike.
    if (r.value) args["k"] = json::parse(r.value);
    ToolArgs a(args);
    const std::string at = r.value ? r.value : "<absent>";
    EXPECT_EQ(a.text("k"), r.text) << at;
    // The default replaces what is not a string. An empty string is a string and is kept.
    EXPECT_EQ(a.text_or("k", "dflt"), r.text.value_or("dflt")) << at;
    EXPECT_EQ(a.required("k"), r.required) << at;
    // filter shares the column of required: both turn "" into no value, and both keep "  ", since
    // blanks are not trimmed.
    EXPECT_EQ(a.filter("k"), r.required) << at;
    // 18446744073709551615 is 2^64 - 1, whose low 32 bits are all set. One more no longer fits an
    // integer, is parsed as a floating-point number and gives 20, like 5.0.
    EXPECT_EQ(a.limit("k"), r.limit) << at;
    EXPECT_EQ(a.boolean("k"), r.boolean) << at;
    EXPECT_EQ(a.texts("k"), r.texts) << at;
  }
}

TEST(ToolArgs, ScopeAndDocumentFallBackToTheChat) {
  ToolContext with{};
  with.chat_project_id = "chat-project";
  with.open_document_id = "open-doc";
  ToolContext without{};
  ToolContext empty_open{};
  // An open document with an empty id counts as none, so the last check in the loop expects no
  // value rather than "".
  empty_open.open_document_id = "";
  for (const char* given : {"{}", R"({"scope_id":null,"document_id":null})", R"({"scope_id":"","document_id":""})",
                            R"({"scope_id":3,"document_id":[]})"}) {
    const json args = json::parse(given);
    ToolArgs a(args);
    EXPECT_EQ(a.scope_or_chat_project(with), "chat-project") << given;
    EXPECT_EQ(a.document_or_open(with), "open-doc") << given;
    EXPECT_EQ(a.scope_or_chat_project(without), std::nullopt) << given;
    EXPECT_EQ(a.document_or_open(without), std::nullopt) << given;
    EXPECT_EQ(a.document_or_open(empty_open), std::nullopt) << given;
  }
  const json both = json::parse(R"({"scope_id":"p","document_id":"d"})");
  ToolArgs named(both);
  EXPECT_EQ(named.scope_or_chat_project(with), "p");
  EXPECT_EQ(named.document_or_open(with), "d");
}

TEST(ToolArgs, NoObjectMeansEveryArgumentAbsent) {
  // The array and the string both contain "k", but neither has it as a key, so nothing is found
  // and each reader gives its answer for an absent argument.
  for (const char* args : {"null", "[\"k\"]", "\"k\"", "1"}) {
    const json given = json::parse(args);
    ToolArgs a(given);
    EXPECT_EQ(a.text("k"), std::nullopt);
    EXPECT_EQ(a.limit("k"), 20u);
    EXPECT_TRUE(a.value("k").is_null());
  }
}

}  // namespace
}  // namespace lumra::tools
