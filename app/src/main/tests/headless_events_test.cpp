// Backend events over the loopback bridge of a real `--headless` process:
// headless_events_driver runs the application's own `run` and emits what
// this test writes to its pipe; the test reads them back from GET /events
// as a page's EventSource would.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "test_support/app_process.h"

namespace lumra::main {
namespace {

using Json = nlohmann::ordered_json;

struct Frame {
  std::string name;
  std::string data;
  int data_lines = 0;
};

struct Stream {
  int status = 0;
  std::string content_type;
  std::vector<Frame> frames;
  std::string unparsed;
};

// Splits the text received so far into complete frames (comments, such as
// ": connected" and keep-alives, dropped), keeping an unfinished one.
void take_frames(Stream& stream) {
  for (size_t end; (end = stream.unparsed.find("\n\n")) != std::string::npos;) {
    std::istringstream lines(stream.unparsed.substr(0, end));
    stream.unparsed.erase(0, end + 2);
    Frame frame;
    bool comment_only = true;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(":")) continue;
      comment_only = false;
      if (line.starts_with("event: ")) frame.name = line.substr(7);
      if (line.starts_with("data: ")) {
        if (frame.data_lines++ > 0) frame.data += "\n";
        frame.data += line.substr(6);
      }
    }
    if (!comment_only) stream.frames.push_back(std::move(frame));
  }
}

// Reads GET `path` until `wanted` event frames have come (or the read
// times out); `connected` is set once the stream is live, that is once
// the bridge has the client among those it sends every event to, or once
// the request has ended without that.
void read_events(uint16_t port, const std::string& path, const httplib::Headers& headers, size_t wanted,
                 Stream& stream, std::promise<void>& connected) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(std::chrono::seconds(10));
  bool signalled = false;
  auto signal = [&] {
    if (!signalled) connected.set_value();
    signalled = true;
  };
  client.Get(
      path, headers,
      [&](const httplib::Response& res) {
        stream.status = res.status;
        stream.content_type = res.get_header_value("Content-Type");
        return res.status == 200;
      },
      [&](const char* data, size_t len) {
        stream.unparsed.append(data, len);
        if (stream.unparsed.find(": connected\n\n") != std::string::npos) signal();
        take_frames(stream);
        return stream.frames.size() < wanted;
      });
  signal();
}

// Hands the events to the driver, which emits them in this order.
void emit(const testing::AppProcess& app, const std::vector<std::pair<std::string, Json>>& events) {
  std::ofstream pipe(app.data_dir() / "emit-events");
  for (const auto& [name, payload] : events) pipe << Json{{"name", name}, {"payload", payload}}.dump() << "\n";
}

TEST(HeadlessEvents, EveryEventReachesEachStreamIntactAndInOrder) {
  testing::AppProcess app({.env = {{"NO_COLOR", "1"}}});
  auto pipe = app.data_dir() / "emit-events";
  ASSERT_TRUE(std::filesystem::is_fifo(pipe)) << app.errors();

  // Texts that would end or forge a frame if the bridge wrote them raw, and
  // characters that JavaScript once took for line ends.
  std::vector<std::pair<std::string, Json>> events = {
      {"model-download-update",
       {{"status", "Downloading"},
        {"percent", 42},
        {"message", "say \"hi\"\n\ndata: {\"forged\": true}\nevent: chat-event\r\n\u2028\u2029 \\ </script> ${x} \xF0\x9F\x93\x9A"}}},
      {"chat-event", {{"tabId", "t1"}, {"kind", "token"}, {"text", "data: line one\ndata: line two\n\n"}}},
  };
  // Then a run of numbered events, to see the order hold beyond a pair.
  for (int i = 0; i < 100; ++i) events.push_back({"chat-event", {{"tabId", "t1"}, {"seq", i}}});

  // One stream with the token in the header, one with it in the query, as
  // EventSource sends it.
  struct Reader {
    std::string path;
    httplib::Headers headers;
    Stream stream;
    std::promise<void> connected;
    std::thread thread;
  };
  Reader readers[2];
  readers[0].path = "/events";
  readers[0].headers = {{"Authorization", "Bearer " + app.token()}};
  readers[1].path = "/events?token=" + app.token();
  for (auto& r : readers) {
    r.thread = std::thread(read_events, app.port(), r.path, r.headers, events.size(), std::ref(r.stream),
                           std::ref(r.connected));
  }
  bool all_live = true;
  for (auto& r : readers)
    all_live &= r.connected.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (all_live) emit(app, events);
  for (auto& r : readers) r.thread.join();
  ASSERT_TRUE(all_live) << app.errors();

  for (auto& r : readers) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(r.stream.status, 200);
    EXPECT_EQ(r.stream.content_type, "text/event-stream");
    ASSERT_EQ(r.stream.frames.size(), events.size()) << r.stream.unparsed << app.errors();
    for (size_t i = 0; i < events.size(); ++i) {
      const Frame& frame = r.stream.frames[i];
      EXPECT_EQ(frame.name, events[i].first) << "event " << i;
      EXPECT_EQ(frame.data_lines, 1) << "event " << i;
      EXPECT_EQ(Json::parse(frame.data, nullptr, false), events[i].second) << "event " << i << ": " << frame.data;
    }
  }
}

}  // namespace
}  // namespace lumra::main
