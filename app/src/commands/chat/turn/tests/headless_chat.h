#pragma once
// The frame of the chat end-to-end tests: the real `lumra-ai --headless`,
// the real `blockrelay`, the stand-in model server as `llama-server` on the
// fixed ports inside the test's private network, a fresh data folder,
// events read from /events as the page reads them, and the library read
// from the database file.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "test_support/app_events.h"
#include "test_support/app_process.h"
#include "test_support/temp_dir.h"

namespace httplib {
class Client;
}

namespace lumra::chat::turn::testing {

using Json = nlohmann::json;
using Ordered = nlohmann::ordered_json;

using lumra::testing::EventStream;
using lumra::testing::Frame;

class ChatHeadless : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the application with the stand-in answering streamed chat
  // requests with `rounds` (and anything else, the warm-up among them,
  // with a short answer), and waits until the model counts as ready.
  void start(const std::vector<Json>& rounds, Json extra = Json::object(), std::map<std::string, std::string> env = {},
             bool wait_ready = true);
  void stop_app();

  // The bridge's envelope {"ok": …, "value" | "error": …}, members in the
  // order they arrived.
  Ordered ipc(const std::string& command, const Json& args = Json::object());
  Ordered chat_send(const Json& args) { return ipc("chat_send", args); }

  Json standin_log();
  // The streamed chat requests' raw bodies, in arrival order.
  std::vector<std::string> streamed_bodies();
  bool standin_wait(const std::string& event, int count = 1, const std::string& gate = "");
  void open_gate(const std::string& gate);

  std::string log_text();

  // Rows of the library file, read beside the running application.
  std::vector<std::vector<std::string>> sql(const std::string& query);

  lumra::testing::TempDir dir;
  int starts = 0;
  std::unique_ptr<lumra::testing::AppProcess> app;
  std::unique_ptr<EventStream> events;
  std::string seen;
};

// A scripted reply that only streamed requests take.
Json streamed(Json reply);
// A tool call as the model writes it, up to the stop sequence.
std::string tagged_call(const std::string& name, const Json& args);
std::string joined_deltas(const std::vector<Json>& payloads);
std::vector<std::string> kinds(const std::vector<Json>& payloads);

}  // namespace lumra::chat::turn::testing
