// The bridge in-process: backend events reach every /events client in
// order, with their payload intact.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "bridge/bridge.h"
#include "bridge/event_fanout.h"
#include "bridge/request_guard.h"
#include "main/command_families.h"
#include "test_support/temp_dir.h"

namespace lumra::bridge {
namespace {

TEST(BridgeEvents, EveryClientReceivesEveryEventInOrder) {
  lumra::testing::TempDir temp;
  const std::filesystem::path dir = temp.path();
  state::Runtime runtime;
  dispatch::Dispatcher dispatcher(main::build_command_table(), runtime);
  state::EventSink events;
  manifest::EmbeddedAssets assets{};
  Bridge bridge(dispatcher, assets, events, {0, "secret", dir});
  ASSERT_TRUE(bridge.start());

  // Two clients; each stops reading after the third event.
  auto read_events = [&](std::promise<void>& connected) {
    httplib::Client client("127.0.0.1", bridge.port());
    std::string text;
    bool signalled = false;
    client.Get("/events", {{"Authorization", "Bearer secret"}}, [&](const char* data, size_t len) {
      text.append(data, len);
      // Data may arrive in pieces of any size, so the whole text so far is searched. The flag
      // keeps set_value from running twice, which would throw.
      if (!signalled && text.find(": connected\n\n") != std::string::npos) {
        signalled = true;
        connected.set_value();
      }
      size_t count = 0;
      for (size_t at = text.find("event: "); at != std::string::npos; at = text.find("event: ", at + 1)) ++count;
      // Returning false ends the request. The third "event: " can arrive ahead of its data, so
      // reading goes on until the text ends with a frame's blank line.
      return count < 3 || text.substr(text.size() - 2) != "\n\n";
    });
    return text;
  };
  std::promise<void> c1, c2;
  auto first = std::async(std::launch::async, [&] { return read_events(c1); });
  auto second = std::async(std::launch::async, [&] { return read_events(c2); });
  // A client gets only what is published after it connects, so nothing is emitted until both have
  // seen the greeting.
  c1.get_future().wait();
  c2.get_future().wait();

  nlohmann::ordered_json hostile;
  hostile["tab_id"] = "t";
  hostile["event_type"] = "delta";
  // Holds a quote, a backslash and a real line break; unescaped, the break would end the data line
  // early and split the frame.
  hostile["content"] = "\"</script>\\ \u2028 line\nbreak";
  events.emit("chat-event", hostile);
  events.emit("notes-changed", nullptr);
  events.emit("model-download-update", {{"percent", 5}});

  const std::string expected = std::string(": connected\n\n") + "event: chat-event\ndata: " + hostile.dump() +
                               "\n\n" + "event: notes-changed\ndata: null\n\n" +
                               "event: model-download-update\ndata: {\"percent\":5}\n\n";
  EXPECT_EQ(first.get(), expected);
  EXPECT_EQ(second.get(), expected);
  // The payload's line break stays inside one data line.
  EXPECT_EQ(hostile.dump().find('\n'), std::string::npos);
  bridge.stop();
}

TEST(BridgeEvents, ASlowClientIsDroppedNotTheEmitter) {
  EventFanout fanout;
  auto client = fanout.connect();
  // The bound is inclusive, so this publishes 10001 times: the first 10000 frames fill the queue,
  // and the last finds it full and closes the client.
  for (size_t i = 0; i <= EventFanout::kMaxQueued; ++i) fanout.publish("e", "1");
  // The 10000 queued frames are still there, but a closed client yields nothing.
  EXPECT_FALSE(EventFanout::next_frame(*client, std::chrono::milliseconds(0)).has_value());
  auto fresh = fanout.connect();
  // The closed client is still in the list; publish skips it and goes on to the fresh one.
  fanout.publish("e", "2");
  EXPECT_EQ(EventFanout::next_frame(*fresh, std::chrono::milliseconds(0)), "event: e\ndata: 2\n\n");
  // The only frame was taken above, so the wait runs out after 1 ms and the keep-alive comes back.
  EXPECT_EQ(EventFanout::next_frame(*fresh, std::chrono::milliseconds(1)), ": keep-alive\n\n");
}

TEST(BridgeSecrets, ConstantTimeComparisonAndRandomTokens) {
  EXPECT_TRUE(same_secret("abc", "abc"));
  EXPECT_FALSE(same_secret("abc", "abd"));
  // Equal up to the shorter length, so only the size check tells these two apart.
  EXPECT_FALSE(same_secret("abc", "abcd"));
  EXPECT_FALSE(same_secret("", "a"));
  EXPECT_NE(random_token(), random_token());
  EXPECT_EQ(random_token().size(), 64u);
}

}  // namespace
}  // namespace lumra::bridge
