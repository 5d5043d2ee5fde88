// What a turn says instead of asking a model that cannot answer: one that
// could not start, one without a vision projector for an image, and a
// prompt longer than the context the server was started with.
#include <gtest/gtest.h>

#include "commands/chat/turn/turn_texts.h"
#include "conversations/conversations.h"
#include "mlx/model_server.h"
#include "mlx/stage.h"
#include "tests/turn_fixture.h"

namespace lumra::chat::turn::testing {
namespace {

// The runtime's process-wide records, put back for the next test.
class ModelLimitsTest : public TurnTest {
 protected:
  void TearDown() override {
    mlx::record_server_launch(std::nullopt);
    mlx::set_stage(mlx::StartupStage::Starting);
  }

  // The conversation the failed turn was kept in: its two stored rows.
  std::vector<store::StoredMessage> only_conversation() {
    std::string id;
    {
      std::lock_guard guard(state->store->mutex);
      auto all = store::conv_list(*state->store->store, 10);
      if (!all || all->size() != 1) return {};
      id = (*all)[0].id;
    }
    return stored(id);
  }
};

TEST_F(ModelLimitsTest, AfterTheStartUpGaveUpChatSaysTheModelCouldNotStartAndWhy) {
  struct Case {
    const char* name;
    std::optional<mlx::StartupFailure> failure;
    std::string text;
  };
  const Case cases[] = {
      {"still starting", std::nullopt, std::string(WARMING_UP_TEXT)},
      {"failed, another attempt follows", mlx::StartupFailure{"llama-server did not become ready", true},
       std::string(WARMING_UP_TEXT)},
      {"failed for good",
       mlx::StartupFailure{"llama-server exited before it was ready: gguf_init_from_reader: invalid magic characters.",
                           false},
       "The local model could not start: llama-server exited before it was ready: gguf_init_from_reader: invalid "
       "magic characters. Everything else in LUMRA works normally — relaunch LUMRA to try again."},
  };
  for (const Case& c : cases) {
    start({});
    state->server_ready.store(false);
    if (c.failure) mlx::set_stage_failed(*c.failure);
    else mlx::set_stage(mlx::StartupStage::Loading);
    auto answer = send("what is in my notes folder?");
    ASSERT_TRUE(answer) << c.name << ": " << answer.error();
    EXPECT_EQ((*answer)["content"], c.text) << c.name;
    EXPECT_FALSE(answer->contains("conversation_id")) << c.name;
    ASSERT_EQ(chat_events().size(), 2u) << c.name;
    EXPECT_EQ(chat_events()[0].payload["content"], c.text) << c.name;
    EXPECT_TRUE(requests().empty()) << c.name;
  }
}

TEST_F(ModelLimitsTest, AnImageForAModelWithoutAProjectorIsRefusedBeforeSending) {
  start({round_text("A red square.")});
  mlx::record_server_launch(mlx::ServerLaunch{8192, false});
  TurnRequest r = request("what is on this picture?");
  r.image_base64 = "iVBORw0KGgo=";
  auto answer = send(r);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), NO_VISION_TEXT);
  EXPECT_TRUE(requests().empty());
  auto rows = only_conversation();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].image_url, "iVBORw0KGgo=");
  EXPECT_EQ(rows[1].content, "Error: " + std::string(NO_VISION_TEXT));

  // With a projector the image goes to the model.
  mlx::record_server_launch(mlx::ServerLaunch{8192, true});
  answer = send(r);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["content"], "A red square.");
}

TEST_F(ModelLimitsTest, APromptLongerThanTheContextIsNotSentAndSaysSo) {
  // The stand-in counts no tokens: the estimate decides.
  start({round_text("Never asked for.")}, {{"default", {{"text", "{\"notes\":[\"older turns\"]}"}}}});
  mlx::record_server_launch(mlx::ServerLaunch{8192, true});
  std::string long_message;
  for (int i = 0; i < 6000; ++i) long_message += "river ";
  // A history long enough to compact: it gives way first, then the
  // message alone still does not fit.
  std::vector<SessionMessage> older;
  for (int i = 0; i < 8; ++i) older.push_back({"m" + std::to_string(i), i % 2 ? "assistant" : "user", "an earlier message", "t"});
  state->chat_sessions.seed("default", older);
  auto answer = send(long_message);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "This conversation is longer than the model's context. Start a new chat, or send a shorter message.");
  EXPECT_TRUE(streamed_requests().empty());
  std::vector<std::string> kinds;
  for (const auto& e : chat_events()) kinds.push_back(e.payload["event_type"]);
  EXPECT_EQ(kinds, std::vector<std::string>{"thinking"});
  auto rows = only_conversation();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].content, "Error: " + answer.error());

  // A short message in the same tab goes through: the long one is no
  // longer among the newest two the prompt always keeps.
  answer = send("Summarise the plan");
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_EQ(streamed_requests().size(), 1u);
  EXPECT_LT(streamed_requests()[0].dump().size(), long_message.size());
}

// A tool result that makes the next round too long ends the turn there,
// with what was shown kept.
TEST_F(ModelLimitsTest, ARoundGrownPastTheContextByAToolResultEndsTheTurn) {
  start({round_text("Reading it now. " + call("read_file", {{"path", "~/Documents/a.txt"}}))});
  mlx::record_server_launch(mlx::ServerLaunch{8192, true});
  std::string huge;
  for (int i = 0; i < 10000; ++i) huge += "line ";
  deps.run_tool = [&](std::string_view, const Json&, const tools::ToolContext&) { return tools::ToolOutcome::success(huge); };
  auto answer = send("Read a.txt from my documents");
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("This conversation is longer than the model's context")) << answer.error();
  EXPECT_EQ(streamed_requests().size(), 1u);
}

}  // namespace
}  // namespace lumra::chat::turn::testing
