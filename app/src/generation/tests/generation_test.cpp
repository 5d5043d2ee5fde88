// Diagram code and SVG images: the reply clean-up tables, and the commands
// against the stand-in model server, the generation lock among them.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "generation/diagram_code.h"
#include "generation/generation_commands.h"
#include "generation/svg_image.h"
#include "image_ops/base64.h"
#include "dispatch/dispatcher.h"
#include "standin_harness/standin_process.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace lumra::generation {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

TEST(DiagramCode, OneFenceEachSideIsRemoved) {
  // Each pair is a reply and the code expected from it. The fourth starts and ends with prose, so
  // no fence is at an edge and the text comes back whole. The last ends in a no-break space, which
  // trimming must treat as a blank.
  const std::pair<std::string, std::string> cases[] = {
      {"```mermaid\nflowchart TD\n  A --> B\n```", "flowchart TD\n  A --> B"},
      {"  ```\nsequenceDiagram\n```  \n", "sequenceDiagram"},
      {"```Mermaid\ngraph LR", "Mermaid\ngraph LR"},  // only the lower-case word goes with the fence
      {"Here is the diagram:\n```mermaid\ngraph\n```\nEnjoy", "Here is the diagram:\n```mermaid\ngraph\n```\nEnjoy"},
      {"```mermaid```mermaid\ngraph", "```mermaid\ngraph"},
      {"graph TD\u00A0", "graph TD"},
  };
  for (const auto& [reply, code] : cases) {
    auto got = diagram_code_from_reply(reply);
    ASSERT_TRUE(got) << reply;
    EXPECT_EQ(*got, code) << reply;
  }
  // Here nothing is left. With six backticks the opening fence takes the first three and the
  // closing fence the other three.
  for (const char* empty : {"```", "   ", "```mermaid\n```", "``````", ""})
    EXPECT_EQ(diagram_code_from_reply(empty).error(), "Model did not return diagram code") << empty;
}

TEST(SvgImage, SizesAndTheCutFromFirstOpeningToLastClosing) {
  // The ratio is compared as it stands, so padded, unlisted and empty ones all get the square.
  const std::pair<const char*, std::pair<uint32_t, uint32_t>> sizes[] = {
      {"4:3", {800, 600}}, {"3:2", {750, 500}}, {"16:9", {800, 450}}, {"9:16", {450, 800}},
      {"1:1", {600, 600}}, {" 4:3 ", {600, 600}}, {"2:1", {600, 600}}, {"", {600, 600}}};
  for (const auto& [ratio, size] : sizes) {
    EXPECT_EQ(canvas_for(ratio).width, size.first) << ratio;
    EXPECT_EQ(canvas_for(ratio).height, size.second) << ratio;
  }
  const std::string svg = "<svg width=\"10\"><rect/></svg>";
  // The cut goes by position, not by nesting: two pictures come back with the words between them,
  // and an extra opening tag stays in.
  const std::pair<std::string, std::string> cases[] = {
      {"```svg\n" + svg + "\n```", svg},
      {"```xml" + svg + "``````", svg},
      {"```svg```svg```xml```" + svg, svg},
      {"Here it is: " + svg + " Hope you like it.", svg},
      {svg + " and " + svg, svg + " and " + svg},
      {"<svg><svg></svg>", "<svg><svg></svg>"},
  };
  for (const auto& [reply, cut] : cases) {
    auto got = svg_from_reply(reply);
    ASSERT_TRUE(got) << reply;
    EXPECT_EQ(*got, cut) << reply;
  }
  // Each lacks a tag or has its closing tag ahead of the opening one. In "</svg><svg" the two
  // touch, which is the edge of the position test.
  for (const char* bad : {"no picture", "<svg never closed", "</svg> then <svg", "</svg><svg", "```svg```"})
    EXPECT_EQ(svg_from_reply(bad).error(), "Model did not generate valid SVG. Try a different prompt.") << bad;
  EXPECT_EQ(svg_data_url("<svg/>"), "data:image/svg+xml;base64,PHN2Zy8+");
}

// Compares the prompt's wording, so a change to the text in svg_messages needs the same change
// here.
TEST(SvgImage, ThePromptCarriesSizeStyleAndDescription) {
  const auto messages = svg_messages("a red fox", "watercolor", canvas_for("16:9"));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["content"],
            "You are an SVG image generation engine. You output ONLY valid SVG code. No text, no explanation, no "
            "markdown.");
  const std::string user = messages[1]["content"];
  EXPECT_TRUE(user.starts_with("Generate a complete SVG image for the following description. The SVG must be "
                               "exactly 800x450 pixels.\n\nStyle: watercolor\nDescription: a red fox\n\nReturn ONLY "
                               "the raw SVG code starting with <svg and ending with </svg>."))
      << user;
  EXPECT_TRUE(user.ends_with("Use gradients, shapes, and paths to create a rich visual."));
}

// The commands on a state whose chat server is the stand-in.
class Generation : public ::testing::Test {
 protected:
  // Must run first in each test: it starts the scripted model, builds the state on its address and
  // registers both commands. It leaves server_ready alone, so an image test sets that itself to
  // get past the refusal.
  void start(const json& script) {
    model = std::make_unique<test::StandinProcess>(script);
    state::AppStateOptions options;
    options.data_dir = dir.path() / "lumra-ai";
    options.open_store = [] { return fail("no store here"); };
    options.model_server_url = model->base_url();
    // Unset before the state is created, so a value from the surrounding environment is gone by
    // then.
    env.unset("LUMRA_CHAT_BACKEND");
    app = *state::create_app_state(options);
    dispatch::CommandTable table;
    register_image_generation_command(table);
    register_diagram_generation_command(table);
    dispatcher = std::make_unique<dispatch::Dispatcher>(std::move(table), runtime);
    dispatcher->manage(app);
  }

  // Starts a command without waiting for it, so a test can act while it runs. The callback shares
  // ownership of the promise, which therefore outlives this call. It must run only once, as a
  // second set_value throws.
  std::future<dispatch::Answer> call_later(const std::string& name, const json& args) {
    auto promise = std::make_shared<std::promise<dispatch::Answer>>();
    auto answer = promise->get_future();
    dispatcher->invoke(name, dispatch::Payload::json(args), [promise](dispatch::Answer a) { promise->set_value(std::move(a)); });
    return answer;
  }
  dispatch::Answer call(const std::string& name, const json& args) { return call_later(name, args).get(); }

  // Undoes svg_data_url. A wrong prefix or bad Base64 comes back as text, so the comparison in the
  // test fails and shows the cause. The answer must hold a value.
  static std::string svg_of(const dispatch::Answer& answer) {
    const std::string url = answer->get<std::string>();
    const std::string prefix = "data:image/svg+xml;base64,";
    if (!url.starts_with(prefix)) return "not a data URL: " + url;
    auto bytes = image_ops::base64_decode(url.substr(prefix.size()));
    return bytes ? std::string(bytes->begin(), bytes->end()) : "bad Base64";
  }

  lumra::testing::TempDir dir;
  lumra::testing::ScopedEnv env;
  std::unique_ptr<test::StandinProcess> model;
  // Declared ahead of the dispatcher that is built on it, so it is destroyed after it.
  state::Runtime runtime;
  std::shared_ptr<state::AppState> app;
  std::unique_ptr<dispatch::Dispatcher> dispatcher;
};

TEST_F(Generation, DiagramCodeNeedsNeitherReadinessNorTheLock) {
  // The replies are used in order, one for each call below. In the raw string \n stays two
  // characters until the JSON parser makes it a line break.
  start(json::parse(R"({"replies": [{"text": "```mermaid\ngraph TD\n  A-->B\n```"}, {"text": "```"},
                                    {"status": 503, "message": "loading"}]})"));
  std::lock_guard held(app->generation_lock);  // a chat turn is running; the model still loads
  EXPECT_EQ(call("generate_diagram_code", {{"description", "two boxes"}})->get<std::string>(), "graph TD\n  A-->B");
  EXPECT_EQ(call("generate_diagram_code", {{"description", "x"}}).error(), "Model did not return diagram code");
  EXPECT_TRUE(call("generate_diagram_code", {{"description", "x"}}).error().starts_with("Inference error (503"));
  const json body = json::parse(model->request_bodies()[0]);
  EXPECT_EQ(body["max_tokens"], 1200);
  EXPECT_FLOAT_EQ(body["temperature"].get<float>(), 0.3f);
  EXPECT_EQ(body["messages"][1]["content"], "two boxes");
  // The system message does not depend on the description, so an empty one yields the same text.
  EXPECT_EQ(body["messages"][0]["content"], diagram_code_messages("")[0]["content"]);
}

TEST_F(Generation, AnImageIsRefusedAtOnceWhileTheModelLoadsEvenWithTheLockHeld) {
  start(json::object());
  std::lock_guard held(app->generation_lock);
  // A plain call would block for good if the command waited for the lock; the future lets the test
  // fail after ten seconds instead.
  auto answer = call_later("generate_image", {{"prompt", "a fox"}});
  // Not waiting for the lock: the answer comes while it is still held.
  ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(answer.get().error(), "Model is still loading. Try again in a moment.");
  EXPECT_TRUE(model->request_bodies().empty());
}

TEST_F(Generation, ImagesTakeTurnsOnTheModelAndAFailureFreesTheLock) {
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><circle r=\"5\"/></svg>";
  // Each reply is picked by words in the prompt, not by order. The first one is held at a gate
  // until the test opens it, which keeps its command inside the lock.
  start({{"replies",
          {{{"when", {{"contains", "first picture"}}}, {"gate", "first"}, {"text", "```svg\n" + svg + "\n```"}},
           {{"when", {{"contains", "second picture"}}}, {"text", "Sure: " + svg + " Done."}},
           {{"when", {{"contains", "broken picture"}}}, {"status", 500}, {"message", "model crashed"}},
           {{"when", {{"contains", "no picture"}}}, {"text", "I cannot draw that."}},
           {{"when", {{"contains", "after the failure"}}}, {"text", svg}}}}});
  app->server_ready.store(true, std::memory_order_release);

  auto first = call_later("generate_image", {{"prompt", "first picture"}, {"aspectRatio", "16:9"}, {"style", "flat"}});
  // Makes sure the first request has reached the model, and so holds the lock, before the second
  // starts.
  ASSERT_TRUE(model->wait_for("gate_wait", 1, "first"));
  auto second = call_later("generate_image", {{"prompt", "second picture"}});
  // The second waits for the lock: the model sees no second request while
  // the first is held at its gate.
  EXPECT_EQ(second.wait_for(500ms), std::future_status::timeout);
  // A timeout alone could mean a slow reply; the single request shows that the second has not got
  // past the lock.
  EXPECT_EQ(model->request_bodies().size(), 1u);
  model->open_gate("first");
  EXPECT_EQ(svg_of(first.get()), svg);
  EXPECT_EQ(svg_of(second.get()), svg);
  const auto bodies = model->request_bodies();
  ASSERT_EQ(bodies.size(), 2u);
  const json body = json::parse(bodies[0]);
  EXPECT_EQ(body["max_tokens"], 2048);
  EXPECT_FLOAT_EQ(body["temperature"].get<float>(), 0.2f);
  const std::string asked = body["messages"][1]["content"];
  EXPECT_NE(asked.find("exactly 800x450 pixels.\n\nStyle: flat\nDescription: first picture"), std::string::npos);
  // The second call named neither style nor ratio, so the defaults appear.
  EXPECT_NE(json::parse(bodies[1])["messages"][1]["content"].get<std::string>().find(
                "exactly 600x600 pixels.\n\nStyle: realistic\n"),
            std::string::npos);

  EXPECT_EQ(call("generate_image", {{"prompt", "broken picture"}}).error(),
            "Image generation failed: Inference error (500 Internal Server Error): model crashed");
  EXPECT_EQ(call("generate_image", {{"prompt", "no picture"}}).error(),
            "Model did not generate valid SVG. Try a different prompt.");
  // The handler's guard is destroyed before its answer is delivered, so the lock must be free by
  // now. It is unlocked again at once, or the last call would wait on it for ever.
  EXPECT_TRUE(app->generation_lock.try_lock());
  app->generation_lock.unlock();
  EXPECT_EQ(svg_of(call("generate_image", {{"prompt", "after the failure"}})), svg);
}

}  // namespace
}  // namespace lumra::generation
