/*
 * Pins down how Args reads command arguments and the exact wording of its errors. One
 * parameterised test runs a table of small payloads through Args::check, one argument kind at a
 * time. The separate tests cover what the table cannot: the values the typed readers return, and
 * payloads that are raw bytes or not a JSON object.
 */
#include "lib/args.h"

#include <gtest/gtest.h>

namespace lumra::lib {
namespace {

using nlohmann::json;

struct KindCase {
  ArgKind kind;
  const char* payload;  // JSON object text; the key is always "k"
  const char* error;    // expected detail, or "" for success
};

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

// Adds nothing to the base class; it gives the parameterised test its name and parameter type.
class ArgKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ArgKinds, ReadsOrReportsWithTheShellWording) {
  const KindCase& c = GetParam();
  Payload payload = Payload::json(json::parse(c.payload));
  Args args("cmd", payload);
  auto result = args.check({"k", c.kind});
  if (std::string(c.error).empty()) {
    // The streamed part is evaluated only when the expectation fails, so error() is not called on
    // a successful result.
    EXPECT_TRUE(result) << c.payload << " -> " << result.error();
  } else {
    ASSERT_FALSE(result) << c.payload;
    // The table holds only the detail after the colon; the prefix naming the argument and the
    // command is the same for each kind.
    EXPECT_EQ(result.error(), std::string("invalid args `k` for command `cmd`: ") + c.error);
  }
}

// Makes one test out of each row. TEST_P alone would run nothing.
INSTANTIATE_TEST_SUITE_P(Table, ArgKinds, ::testing::ValuesIn(kKindCases));

TEST(Args, ValuesComeThrough) {
  Payload payload = Payload::json(json::parse(R"({"n":7,"t":"hi","l":["a"],"j":null,"extra":1})"));
  Args args("cmd", payload);
  // The star opens the Result, and the optional inside tells a given value from an absent one.
  EXPECT_EQ(*args.opt_u32("n"), std::optional<uint32_t>(7));
  EXPECT_EQ(*args.text("t"), "hi");
  EXPECT_EQ(args.opt_texts("l")->value(), std::vector<std::string>{"a"});
  // The same null is read in two ways: json returns it as a value, while opt_json treats it as
  // absent. The unused key "extra" does no harm.
  EXPECT_TRUE(args.json("j")->is_null());
  EXPECT_FALSE(args.opt_json("j")->has_value());
}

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

// An array is still JSON, so it acts like an object without keys: the required argument fails and
// the optional one is merely absent. A bytes payload, by contrast, fails for both.
TEST(Args, NonObjectPayloadHasNoKeys) {
  Payload payload = Payload::json(json::array());
  Args args("cmd", payload);
  EXPECT_FALSE(args.text("k"));
  EXPECT_TRUE(args.opt_text("k"));
}

}  // namespace
}  // namespace lumra::lib
