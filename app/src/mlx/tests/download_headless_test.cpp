// End to end: the real `lumra-ai --headless` starts without a model, the
// interface's call downloads it from a local server while /events carries
// the progress, and the stack (stand-in model server, real blockrelay)
// starts once, after which the model is ready. In this test's private
// network.
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <nlohmann/json.hpp>
#include <sstream>

#include "test_support/app_process.h"
#include "platform/ports.h"
#include "test_support/download_server.h"
#include "test_support/private_network.h"
#include "test_support/temp_dir.h"
#include "test_support/wait_until.h"

namespace lumra::mlx {
namespace {

using nlohmann::json;
using testing::DownloadServer;
using testing::TempDir;
using testing::wait_until;

// Counts the places where `part` occurs. The search moves on by one character, so overlapping
// matches count as well: "aa" occurs twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The payloads of "model-download-update" frames on /events until one
// with a final status arrives (or the read times out). `connected` is set
// once the stream is live.
std::vector<json> read_download_events(uint16_t port, const std::string& token, std::promise<void>& connected) {
  std::vector<json> payloads;
  // Bytes not yet made into whole frames. A network read may end anywhere, so the rest of a frame
  // waits here for the next call.
  std::string unparsed;
  bool signalled = false;
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(std::chrono::seconds(30));
  client.Get(
      "/events?token=" + token, httplib::Headers{}, [](const httplib::Response& res) { return res.status == 200; },
      [&](const char* data, size_t length) {
        unparsed.append(data, length);
        // Looked for before the loop below, which would erase the greeting as a frame of its own.
        // The flag keeps the promise from being set twice, which would throw.
        if (!signalled && unparsed.find(": connected\n\n") != std::string::npos) {
          connected.set_value();
          signalled = true;
        }
        // Takes one frame for each pass, up to and including its blank line; an unfinished frame
        // stays in the buffer.
        for (size_t end; (end = unparsed.find("\n\n")) != std::string::npos;) {
          std::istringstream lines(unparsed.substr(0, end));
          unparsed.erase(0, end + 2);
          std::string name, data_line;
          for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("event: ")) name = line.substr(7);
            if (line.starts_with("data: ")) data_line = line.substr(6);
          }
          // Other events share this stream and are dropped here, as is the greeting, which has no
          // event name.
          if (name != "model-download-update") continue;
          payloads.push_back(json::parse(data_line));
          // A final status is either the text "Complete" or an object in place of a text.
          // Returning false ends the request, which would otherwise stay open until the read times
          // out.
          if (payloads.back()["status"] == "Complete" || payloads.back()["status"].is_object()) return false;
        }
        return true;
      });
  // If the stream never came up, the waiting test is released anyway and fails on the missing
  // events, without sitting out its wait.
  if (!signalled) connected.set_value();
  return payloads;
}

TEST(HeadlessDownload, NoModelThenTheDownloadEventsThenOneStackStartAndTheModelIsReady) {
  // The stack uses the fixed port 8090, so outside a network of its own the test could meet
  // another server there.
  if (!testing::g_private_network) GTEST_SKIP() << "needs a private network namespace (unshare)";
  TempDir dev;
  DownloadServer server;
  // 3145733 bytes: the extra 5 keep the size from being a multiple of the 256 KiB piece, so the
  // last piece is a short one.
  const uint64_t size = 3 * 1024 * 1024 + 5;
  server.route("/lumra.gguf", {.size = size, .piece = 256 * 1024});

  lumra::testing::AppProcessOptions options;
  options.env = {{"LUMRA_LLAMA-SERVER", LUMRA_TEST_STANDIN},
                 {"LUMRA_BLOCKRELAY", LUMRA_TEST_BLOCKRELAY},
                 {"LUMRA_APP_DIR", dev.path().string()},
                 {"LUMRA_MODEL_PATH", ""},
                 {"LUMRA_MODEL_URL", ""},
                 {"LUMRA_MODEL_SHA256", ""},
                 {"LUMRA_PORT", ""},
                 {"LUMRA_LLAMA_PORT", ""},
                 {"LUMRA_TEST_TIMINGS", "attempts=1,health_poll=50,port_free_pause=50"}};
  lumra::testing::AppProcess app(options);
  std::string log;
  auto log_has = [&](const std::string& text) {
    return wait_until(
        [&] {
          // Output is gathered and not replaced, because the exact counts near the end need the
          // whole log since the process started.
          log += app.output();
          return log.find(text) != std::string::npos;
        },
        std::chrono::seconds(20));
  };
  auto ipc = [&](const std::string& command, const std::string& body = "{}") { return app.ipc(command, body); };

  // Waits for the start without a model to fail for good, so that the later start can only come
  // from the download.
  ASSERT_TRUE(log_has("Inference stack failed after 1 attempts")) << app.errors();
  EXPECT_EQ(ipc("check_model_exists")["value"], json::parse(R"({"exists":false,"path":"","size_bytes":null})"));
  EXPECT_EQ(ipc("model_startup_status")["value"]["stage"], "failed");

  std::promise<void> connected;
  // The reader holds a reference to `connected`. That is sound even when an ASSERT returns early:
  // `events` is destroyed first, and the future of an async call waits for its thread.
  auto events = std::async(std::launch::async, [&] { return read_download_events(app.port(), app.token(), connected); });
  // The download may begin only once the stream is live, or the first "Checking" event could be
  // missed.
  ASSERT_EQ(connected.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(ipc("start_model_download", json{{"url", server.url("/lumra.gguf")}}.dump()),
            json::parse(R"({"ok":true,"value":null})"));

  const std::vector<json> seen = events.get();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front()["status"], "Checking");
  // Covers what lies between the first and the last event; writing the limit as i + 1 avoids
  // subtracting from an unsigned size.
  for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i]["status"], "Downloading");
  // Compared as text, because the JSON library treats 100 and 100.0 as equal; the dump tells them
  // apart. Parsing the expected value first puts its keys in the same order.
  EXPECT_EQ(seen.back().dump(), json::parse(R"({"percent":100,"downloaded_bytes":3145733,"total_bytes":3145733,)"
                                             R"("speed_bytes_per_sec":0,"status":"Complete"})")
                                    .dump());
  // The file is stored under the app's own model name, not under the name in the address.
  const std::string model = app.data_dir().string() + "/models/lumra-Q4_K_M.gguf";
  EXPECT_EQ(ipc("check_model_exists")["value"],
            json::parse(R"({"exists":true,"path":")" + model + R"(","size_bytes":3145733})"));

  ASSERT_TRUE(wait_until([&] { return ipc("is_model_ready")["value"] == true; }, std::chrono::seconds(30)))
      << app.output() << app.errors();
  ASSERT_TRUE(log_has("Model warmup complete after download in "));
  // The log reaches back to the process start, so a count of 1 also shows that the failed attempt
  // without a model did not launch a server.
  EXPECT_EQ(count(log, "llama-server ready on port 8090"), 1u) << log;
  EXPECT_EQ(count(log, "Spawning SDAR server"), 1u) << log;
  EXPECT_EQ(ipc("model_startup_status")["value"],
            json::parse(R"({"chat_ready":true,"server_ready":true,"stage":"ready"})"));
  EXPECT_EQ(ipc("get_model_info")["value"]["status"], "loaded");
  EXPECT_EQ(app.stop(SIGTERM), 0);
  // The app's exit must take the model server with it; polled, because the port may be released
  // slightly later.
  EXPECT_TRUE(wait_until([] { return platform::listening_pids(8090).empty(); }));
}

}  // namespace
}  // namespace lumra::mlx
