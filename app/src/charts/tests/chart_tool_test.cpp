// The generate_chart tool with its review against the stand-in model
// server, and the chart definition command.
#include "charts/chart_tool.h"

#include <gtest/gtest.h>

#include <future>

#include "charts/chart_commands.h"
#include "charts/chart_config.h"
#include "commands/tools/file_web_chart_tools.h"
#include "dispatch/dispatcher.h"
#include "standin_harness/standin_process.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace lumra::charts {
namespace {

using nlohmann::json;

// Numbers and labels are cleaned separately and then matched by position. A dropped entry closes
// the gap: "1, x, 3" leaves {1, 3}, so label b gets 3 and label c gets nothing.
TEST(ChartArguments, ListsSplitAndValuesParsedWithoutPairing) {
  EXPECT_EQ(split_labels(" a, ,b ,, c"), (std::vector<std::string>{"a", "b", "c"}));
  // An entry counts only if the whole of it is a decimal number. A leading plus, an exponent and a
  // bare ".5" pass; "x", the empty entry, "0x10" and "7 7" are dropped without an error.
  EXPECT_EQ(split_values("1, x, 3, +2.5, 1e2, , .5, 0x10, 7 7"), (std::vector<double>{1, 3, 2.5, 100, 0.5}));
  // The title here is a number, not a string, so it falls back to "Chart" just as a missing title
  // does. The absent chart_type becomes "bar".
  const ChartInput c = chart_from_args({{"values", "1, x, 3"}, {"labels", "a,b,c"}, {"title", 7}});
  EXPECT_EQ(c.title, "Chart");
  EXPECT_EQ(c.chart_type, "bar");
  EXPECT_EQ(c.values, (std::vector<double>{1, 3}));
  EXPECT_EQ(expected_data_text(c),
            "I expect this bar chart 'Chart' to show: a: 1, b: 3\n\nVerify the chart rendered correctly. Confirm the "
            "axes, labels, and data points are accurate. If the chart looks wrong, say what's off.");
  // Arguments that are no JSON object at all give the defaults instead of throwing.
  EXPECT_EQ(chart_from_args(json::array()).chart_type, "bar");
  // With no usable value left the tool answers with an error text that still carries the title.
  // This case scripts no model server, since there is no picture to show.
  EXPECT_EQ(tools::tool_generate_chart({{"values", "x, y"}, {"title", "Empty"}}, {}).text,
            "Error: no data values for chart 'Empty'");
}

TEST(ChartReview, RemarksOnlyWhenTheReplyNamesAProblem) {
  // The reply is 19 + 300 = 319 characters long, so the cut at 200 shows. The capitals in ISSUE
  // prove that the search ignores case.
  const std::string long_reply = "There is an ISSUE: " + std::string(300, 'z');
  EXPECT_EQ(review_remark(long_reply), " \u2014 " + long_reply.substr(0, 200));
  // The search looks for words, not meaning: a reply that denies any errors still contains one of
  // them and is passed on as a remark.
  EXPECT_EQ(review_remark("No errors were found."), " \u2014 No errors were found.");
  EXPECT_EQ(review_remark("The bars look Wrong"), " \u2014 The bars look Wrong");
  EXPECT_EQ(review_remark("The chart looks correct."), std::nullopt);
  EXPECT_EQ(review_remark(""), std::nullopt);
}

TEST(ChartReview, TheModelSeesThePictureAndTheExpectedNumbers) {
  // The scripted replies are handed out in order, one per request, so the three tool calls below
  // must stay in this sequence.
  test::StandinProcess model(json::parse(R"({"replies": [
      {"text": "Bar b looks wrong: it should be taller."},
      {"text": "The chart looks correct."},
      {"status": 500}]})"));
  lumra::testing::ScopedEnv env;
  env.set("LUMRA_LLAMA_URL", model.base_url());
  const json args = {{"chart_type", "bar"}, {"title", "Sales"}, {"labels", "a,b,c"}, {"values", "1, x, 3"}};
  // The count is that of the values kept, 2 of the 3 entries, and not the number of labels.
  EXPECT_EQ(tools::tool_generate_chart(args, {}).text,
            "Chart 'Sales': bar with 2 data points \u2014 Bar b looks wrong: it should be taller.");
  EXPECT_EQ(tools::tool_generate_chart(args, {}).text, "Chart 'Sales': bar with 2 data points");
  EXPECT_EQ(tools::tool_generate_chart(args, {}).text, "Chart 'Sales': bar with 2 data points");  // 500: no remark

  const auto bodies = model.request_bodies();
  // The request answered with 500 is recorded as well, hence three bodies. ASSERT stops the test
  // here, because bodies[0] would be out of range on an empty list.
  ASSERT_EQ(bodies.size(), 3u);
  const json body = json::parse(bodies[0]);
  EXPECT_EQ(body["max_tokens"], 2048);
  // Read back as a float and compared with a tolerance, because 0.3 has no exact binary form and
  // the JSON text may carry extra digits.
  EXPECT_FLOAT_EQ(body["temperature"].get<float>(), 0.3f);
  const json& user = body["messages"][1];
  EXPECT_EQ(body["messages"][0]["content"],
            "You are a chart reviewer. The user has provided expected data for a chart. Look at the rendered chart "
            "image and verify the data matches. Be brief.");
  // The picture comes first in the user message and the expected numbers second; the indices below
  // depend on that order.
  EXPECT_EQ(user["content"][0]["type"], "image_url");
  const std::string url = user["content"][0]["image_url"]["url"];
  // A PNG begins with a fixed signature, so its Base64 begins with the same characters whatever
  // was drawn. On failure just 40 characters are printed, not the whole picture.
  EXPECT_TRUE(url.starts_with("data:image/png;base64,iVBORw0KGgo")) << url.substr(0, 40);
  EXPECT_EQ(user["content"][1]["text"], expected_data_text(chart_from_args(args)));

  // No model server at all: the tool still answers, without a remark.
  env.set("LUMRA_LLAMA_URL", "http://127.0.0.1:1");
  EXPECT_EQ(tools::tool_generate_chart({{"values", "4"}}, {}).text, "Chart 'Chart': bar with 1 data points");
}

TEST(ChartConfig, TheObjectIsCutOutAsWrittenOnceItHoldsTypeAndData) {
  // The uneven spacing and the extra key are deliberate: they would change if the object were
  // parsed and written out again, so equality below proves that the reply's own text is returned.
  const std::string object = R"({ "type":"pie",  "title":"T", "data":[{"name":"a","value":1}], "extra": true })";
  // The object holds an inner "}" inside data, so a cut that stopped at the first closing brace
  // would fail in all three cases.
  const std::pair<std::string, std::string> cases[] = {
      {"  Here you go: " + object + " Enjoy!\n", object},
      {object, object},
      {"```json\n" + object + "\n```", object},
  };
  for (const auto& [reply, cut] : cases) {
    auto got = chart_config_from_reply(reply);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, cut);
  }
  // The first three replies have no opening brace followed by a closing one. The last three parse,
  // but lack type or data, or have data that is not an array.
  const std::pair<std::string, std::string> errors[] = {
      {"no braces at all", "Model did not return valid JSON"},
      {"{ \"type\": \"bar\"", "Model did not return valid JSON"},
      {"} before {", "Model did not return valid JSON"},
      {R"({"type":"bar"})", "Chart config missing type or data"},
      {R"({"type":"bar","data":{}})", "Chart config missing type or data"},
      {R"({"data":[]})", "Chart config missing type or data"},
  };
  for (const auto& [reply, error] : errors) EXPECT_EQ(chart_config_from_reply(reply).error(), error) << reply;
  EXPECT_TRUE(chart_config_from_reply("{ type: bar }").error().starts_with("Invalid chart JSON: ")) << "bare words";
  // Nested past 512 levels: refused before any tree is built.
  const std::string deep = "{\"type\":1,\"data\":[" + std::string(600, '[') + std::string(600, ']') + "]}";
  EXPECT_TRUE(chart_config_from_reply(deep).error().starts_with("Invalid chart JSON: ")) << "deep";
  // Here the nesting is the object, the data array and 500 more, 502 levels in all, which passes;
  // the 600 above make 602. The type is the number 1, so it has to be present but need not be a
  // string.
  const std::string fine = "{\"type\":1,\"data\":[" + std::string(500, '[') + std::string(500, ']') + "]}";
  EXPECT_TRUE(chart_config_from_reply(fine));
}

TEST(ChartConfig, TheCommandAsksTheChatServerAndPassesItsErrorsOn) {
  test::StandinProcess model(json::parse(R"({"replies": [
      {"text": "Sure! {\"type\":\"bar\",\"data\":[]} done"},
      {"text": "nothing useful"},
      {"status": 500, "message": "boom"}]})"));
  lumra::testing::TempDir dir;
  state::AppStateOptions options;
  options.data_dir = dir.path() / "lumra-ai";
  // Opening the library fails on purpose: the command has to work with the model server alone.
  options.open_store = [] { return fail("no store here"); };
  options.model_server_url = model.base_url();
  lumra::testing::ScopedEnv env;
  // Cleared so that a setting in the environment of whoever runs the test cannot influence which
  // backend answers.
  env.unset("LUMRA_CHAT_BACKEND");
  auto app = *state::create_app_state(options);
  state::Runtime runtime;
  dispatch::CommandTable table;
  register_chart_commands(table);
  dispatch::Dispatcher dispatcher(std::move(table), runtime);
  dispatcher.manage(app);
  // Turns the callback into a plain call by waiting on the future. Each call therefore ends before
  // the next begins, and the scripted replies are used up in order.
  auto call = [&](const json& args) {
    std::promise<dispatch::Answer> answer;
    dispatcher.invoke("generate_chart_config", dispatch::Payload::json(args),
                      [&](dispatch::Answer a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
  };
  auto first = call({{"description", "sales by quarter"}});
  ASSERT_TRUE(first) << first.error();
  // The answer is a JSON string that contains the object's text, not the object itself, which is
  // why dump() shows outer quotes and escaped inner ones.
  EXPECT_EQ(first->dump(), R"("{\"type\":\"bar\",\"data\":[]}")");
  EXPECT_EQ(call({{"description", "x"}}).error(), "Model did not return valid JSON");
  EXPECT_TRUE(call({{"description", "x"}}).error().starts_with("Inference error (500 Internal Server Error): "));
  // No script entry is left for this fourth call; the missing key is reported by the command's
  // argument check.
  EXPECT_EQ(call({}).error(),
            "invalid args `description` for command `generate_chart_config`: command generate_chart_config missing "
            "required key description");

  const json body = json::parse(model.request_bodies()[0]);
  EXPECT_EQ(body["max_tokens"], 700);
  EXPECT_EQ(body["messages"][1], (json{{"role", "user"}, {"content", "sales by quarter"}}));
  // The system message does not depend on the description, so building it with an empty one gives
  // the same text.
  EXPECT_EQ(body["messages"][0]["content"], chart_config_messages("")[0]["content"]);
  EXPECT_TRUE(body["messages"][0]["content"].get<std::string>().starts_with(
      "You are a chart configuration generator. Return ONLY a single valid JSON object"));
}

}  // namespace
}  // namespace lumra::charts
