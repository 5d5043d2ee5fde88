/*
 * Pins down how Args accepts, reads and refuses command arguments, including the exact error
 * texts. A table drives one parameterised test through the argument kinds, with valid, missing,
 * null and wrongly typed values. Separate tests cover what the table can't show: the values read
 * back, payloads without keys, deeply nested values and the shortening of long texts in errors.
 * Each test keeps its Payload in a local variable that lives as long as the Args built on it.
 */
#include "dispatch/args.h"

#include "dispatch/dispatcher.h"

#include <gtest/gtest.h>

namespace lumra::dispatch {
namespace {

using nlohmann::json;

// One row of the table. The error holds only the detail after the common prefix, which the test
// puts in front, so a row stays short while the whole text is still compared.
struct KindCase {
  ArgKind kind;
  const char* payload;  // JSON object text; the key is always "k"
  const char* error;    // expected detail, or "" for success
};

// Required kinds tell a missing key from a null one, with a different text for each, while
// optional kinds accept both. Json is the exception among the required ones: null is a value to
// it, so only a missing key fails. For numbers the rows sit on the limits: 4294967295 is the
// largest u32 and passes, 4294967296 is one more and fails as an invalid value, and 2.0 fails as
// an invalid type although it is whole.
const KindCase kKindCases[] = {
    // text
    {ArgKind::Text, R"({"k":"x"})", ""},
    {ArgKind::Text, R"({})", "command cmd missing required key k"},
    {ArgKind::Text, R"({"k":null})", "invalid type: null, expected a string"},
    {ArgKind::Text, R"({"k":5})", "invalid type: integer `5`, expected a string"},
    {ArgKind::Text, R"({"k":true})", "invalid type: boolean `true`, expected a string"},
    {ArgKind::Text, R"({"k":[1]})", "invalid type: sequence, expected a string"},
    {ArgKind::Text, R"({"k":{}})", "invalid type: map, expected a string"},
    // text?
    {ArgKind::OptText, R"({})", ""},
    {ArgKind::OptText, R"({"k":null})", ""},
    {ArgKind::OptText, R"({"k":1.5})", "invalid type: floating point `1.5`, expected a string"},
    // bool and bool?
    {ArgKind::Bool, R"({"k":false})", ""},
    {ArgKind::Bool, R"({})", "command cmd missing required key k"},
    {ArgKind::Bool, R"({"k":null})", "invalid type: null, expected a boolean"},
    {ArgKind::Bool, R"({"k":"true"})", R"(invalid type: string "true", expected a boolean)"},
    {ArgKind::OptBool, R"({"k":null})", ""},
    {ArgKind::OptBool, R"({"k":0})", "invalid type: integer `0`, expected a boolean"},
    // u32? and u64?
    {ArgKind::OptU32, R"({"k":4294967295})", ""},
    {ArgKind::OptU32, R"({"k":null})", ""},
    {ArgKind::OptU32, R"({"k":-1})", "invalid value: integer `-1`, expected u32"},
    {ArgKind::OptU32, R"({"k":4294967296})", "invalid value: integer `4294967296`, expected u32"},
    {ArgKind::OptU32, R"({"k":2.5})", "invalid type: floating point `2.5`, expected u32"},
    {ArgKind::OptU32, R"({"k":2.0})", "invalid type: floating point `2.0`, expected u32"},
    {ArgKind::OptU32, R"({"k":"5"})", R"(invalid type: string "5", expected u32)"},
    {ArgKind::OptU64, R"({"k":18446744073709551615})", ""},
    {ArgKind::OptU64, R"({"k":-3})", "invalid value: integer `-3`, expected u64"},
    // json and json?
    {ArgKind::Json, R"({"k":null})", ""},
    {ArgKind::Json, R"({"k":{"a":1}})", ""},
    {ArgKind::Json, R"({})", "command cmd missing required key k"},
    {ArgKind::OptJson, R"({})", ""},
    // texts? and jsons
    {ArgKind::OptTexts, R"({"k":["a","b"]})", ""},
    {ArgKind::OptTexts, R"({"k":null})", ""},
    {ArgKind::OptTexts, R"({"k":"a"})", R"(invalid type: string "a", expected a sequence)"},
    {ArgKind::OptTexts, R"({"k":["a",2]})", "invalid type: integer `2`, expected a string"},
    {ArgKind::Jsons, R"({"k":[1,"x",null]})", ""},
    {ArgKind::Jsons, R"({"k":{}})", "invalid type: map, expected a sequence"},
    {ArgKind::Jsons, R"({"k":null})", "invalid type: null, expected a sequence"},
    {ArgKind::Jsons, R"({})", "command cmd missing required key k"},
    // records only need their key
    {ArgKind::Record, R"({"k":{"level":"info"}})", ""},
    {ArgKind::Record, R"({})", "command cmd missing required key k"},
};

class ArgKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ArgKinds, ReadsOrReportsWithTheShellWording) {
  const KindCase& c = GetParam();
  Payload payload = Payload::json(json::parse(c.payload));
  Args args("cmd", payload);
  auto result = args.check({"k", c.kind});
  if (std::string(c.error).empty()) {
    // The streamed text is evaluated only when the expectation fails, so error() is read only from
    // a result that holds one.
    EXPECT_TRUE(result) << c.payload << " -> " << result.error();
  } else {
    ASSERT_FALSE(result) << c.payload;
    EXPECT_EQ(result.error(), std::string("invalid args `k` for command `cmd`: ") + c.error);
  }
}

// Makes a separate test of each row, so one failing row doesn't hide the others.
INSTANTIATE_TEST_SUITE_P(Table, ArgKinds, ::testing::ValuesIn(kKindCases));

// The same null key is read in two ways: json returns it as a null value, opt_json as no value.
// The key "extra" is read by nobody and disturbs nothing.
TEST(Args, ValuesComeThrough) {
  Payload payload = Payload::json(json::parse(R"({"n":7,"t":"hi","l":["a"],"j":null,"extra":1})"));
  Args args("cmd", payload);
  EXPECT_EQ(*args.opt_u32("n"), std::optional<uint32_t>(7));
  EXPECT_EQ(*args.text("t"), "hi");
  // The arrow goes through the Result to the optional inside it, and value() then gives the list.
  EXPECT_EQ(args.opt_texts("l")->value(), std::vector<std::string>{"a"});
  EXPECT_TRUE(args.json("j")->is_null());
  EXPECT_FALSE(args.opt_json("j")->has_value());
}

// A bytes payload is refused for its form, before any question of whether the key is there, so the
// text differs from that of a missing key.
TEST(Args, BytesPayloadFailsOnTheFirstArgument) {
  Payload payload = Payload::bytes("\x01\x02");
  Args args("save_image", payload);
  auto result = args.text("bytesBase64");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "invalid args `bytesBase64` for command `save_image`: command save_image expected a value for key "
            "bytesBase64 but the IPC call used a bytes payload");
  // Optional kinds fail the same way: the payload has no keys at all.
  EXPECT_FALSE(args.opt_text("x"));
}

// A value nested far deeper than any parser of outside input lets through,
// built without recursion: checking an argument must not copy it.
json nested_array(int levels) {
  // Each round wraps the value so far in a new array by moving it, so the work per level is
  // constant: two levels give [[0]].
  json value = 0;
  for (int i = 0; i < levels; ++i) {
    json outer = json::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

// Copying a nlohmann value recurses once per level, so at 200000 levels a copy inside check would
// be likely to exhaust the stack and end the test program. The object is therefore also moved, not
// copied, into the payload.
TEST(Args, CheckingCopiesNothing) {
  json object = json::object();
  object["k"] = nested_array(200000);
  object["list"] = json::array();
  object["list"].push_back(nested_array(200000));
  Payload payload = Payload::json(std::move(object));
  Args args("cmd", payload);
  for (ArgKind kind : {ArgKind::Json, ArgKind::OptJson, ArgKind::Record}) EXPECT_TRUE(args.check({"k", kind}));
  EXPECT_TRUE(args.check({"list", ArgKind::Jsons}));
  EXPECT_EQ(args.check({"k", ArgKind::Text}).error(),
            "invalid args `k` for command `cmd`: invalid type: sequence, expected a string");
  // The list itself is a sequence and passes; the error is about its first element, an array where
  // a string is expected.
  EXPECT_EQ(args.check({"list", ArgKind::OptTexts}).error(),
            "invalid args `list` for command `cmd`: invalid type: sequence, expected a string");
}

TEST(Args, ErrorTextsQuoteOnlyAShortPrefix) {
  const std::string long_text(5000, 'a');
  // The second value puts a two-byte character at bytes 100 and 101. A cut after 100 bytes would
  // keep only its first half, so the prefix must end at 99.
  Payload payload = Payload::json(json{{"k", long_text}, {"e", std::string(99, 'x') + "\xC3\xA9tail"}});
  Args args("cmd", payload);
  EXPECT_EQ(args.boolean("k").error(), "invalid args `k` for command `cmd`: invalid type: string \"" +
                                           std::string(100, 'a') + "\u2026\", expected a boolean");
  // The cut never splits a character.
  EXPECT_EQ(args.boolean("e").error(), "invalid args `e` for command `cmd`: invalid type: string \"" +
                                           std::string(99, 'x') + "\u2026\", expected a boolean");
  EXPECT_EQ(short_prefix("short"), "short");
  // The same shortening applies to a command name: 300 bytes become 100 and an ellipsis, while the
  // short name below is quoted whole with its capital letter kept.
  EXPECT_EQ(command_not_found(std::string(300, 'n')), "Command " + std::string(100, 'n') + "\u2026 not found");
  EXPECT_EQ(command_not_found("get_Notes"), "Command get_Notes not found");
}

// A JSON payload that is no object acts as an object without keys: required arguments fail and
// optional ones are absent. A bytes payload differs, as it fails the optional ones too.
TEST(Args, NonObjectPayloadHasNoKeys) {
  Payload payload = Payload::json(json::array());
  Args args("cmd", payload);
  EXPECT_FALSE(args.text("k"));
  EXPECT_TRUE(args.opt_text("k"));
}

}  // namespace
}  // namespace lumra::dispatch
