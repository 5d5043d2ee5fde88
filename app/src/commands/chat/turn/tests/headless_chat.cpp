#include "tests/headless_chat.h"

#include <httplib.h>
#include <sqlite3.h>

#include <future>
#include <sstream>
#include <stdexcept>

#include "platform/ports.h"
#include "test_support/private_network.h"
#include "test_support/wait_until.h"

namespace lumra::chat::turn::testing {

using lumra::testing::wait_until;
using std::chrono::seconds;

void ChatHeadless::SetUp() {
  if (!lumra::testing::g_private_network) GTEST_SKIP() << "needs a private network namespace (unshare)";
  dir.write("model/lumra-Q4_K_M.gguf", "GGUF");
}

void ChatHeadless::TearDown() {
  stop_app();
  // TearDown runs after a skipped SetUp too. Without this check it would kill whatever holds these
  // ports on the machine itself.
  if (!lumra::testing::g_private_network) return;
  platform::kill_port(8090);
  platform::kill_port(8765);
}

void ChatHeadless::start(const std::vector<Json>& rounds, Json extra, std::map<std::string, std::string> env,
                         bool wait_ready) {
  Json script = std::move(extra);
  Json replies = script.value("replies", Json::array());
  // Replies already in `extra` come first and the rounds follow them.
  for (const Json& r : rounds) replies.push_back(r);
  script["replies"] = replies;
  if (!script.contains("default")) script["default"] = {{"text", "ok"}};
  lumra::testing::AppProcessOptions options;
  options.env = {{"LUMRA_LLAMA-SERVER", LUMRA_TEST_STANDIN},
                 {"LUMRA_BLOCKRELAY", LUMRA_TEST_BLOCKRELAY},
                 {"LUMRA_MODEL_PATH", (dir.path() / "model" / "lumra-Q4_K_M.gguf").string()},
                 {"LUMRA_STANDIN_SCRIPT", dir.write("script-" + std::to_string(++starts) + ".json", script.dump()).string()},
                 {"LUMRA_TEST_TIMINGS", "health_poll=50,port_free_pause=50,retry_pause=200"},
                 {"NO_COLOR", "1"},
                 {"LUMRA_CHAT_BACKEND", ""},
                 {"LUMRA_CTX_SIZE", ""},
                 {"LUMRA_PORT", ""},
                 {"LUMRA_LLAMA_PORT", ""}};
  // Applied last, so a test can replace any of the settings above.
  for (auto& [k, v] : env) options.env[k] = v;
  options.data_home = dir.path() / "data";
  // The new application is built before the old pointer is released, so a running one has to be
  // stopped with stop_app() first.
  app = std::make_unique<lumra::testing::AppProcess>(options);
  events = std::make_unique<EventStream>(app->port(), app->token());
  if (wait_ready) {
    ASSERT_TRUE(wait_until([&] { return ipc("is_model_ready")["value"] == true; }, seconds(20))) << log_text();
  }
}

void ChatHeadless::stop_app() {
  // The application first: a stopped application ends any read of /events.
  if (app) {
    EXPECT_EQ(app->stop(SIGTERM), 0);
  }
  // Clearing both pointers lets TearDown call this again after a test has already stopped the
  // application.
  events.reset();
  app.reset();
}

Ordered ChatHeadless::ipc(const std::string& command, const Json& args) {
  return Ordered::parse(app->ipc_text(command, args.dump()));
}

Json ChatHeadless::standin_log() {
  httplib::Client client("127.0.0.1", 8090);
  auto res = client.Get("/_standin/log");
  return res ? Json::parse(res->body)["events"] : Json::array();
}

std::vector<std::string> ChatHeadless::streamed_bodies() {
  std::vector<std::string> out;
  for (const Json& e : standin_log())
    if (e["event"] == "request" && e["stream"] == true) out.push_back(e["body"]);
  return out;
}

bool ChatHeadless::standin_wait(const std::string& event, int count, const std::string& gate) {
  httplib::Client client("127.0.0.1", 8090);
  client.set_read_timeout(seconds(20));
  auto res = client.Get(("/_standin/wait?event=" + event + "&count=" + std::to_string(count) + "&gate=" + gate +
                         "&timeout_ms=15000")
                            .c_str());
  return res && res->status == 200;
}

void ChatHeadless::open_gate(const std::string& gate) {
  httplib::Client client("127.0.0.1", 8090);
  client.Post(("/_standin/gates/" + gate).c_str(), "", "text/plain");
}

std::string ChatHeadless::log_text() {
  seen += app->output();
  return seen;
}

std::vector<std::vector<std::string>> ChatHeadless::sql(const std::string& query) {
  sqlite3* db = nullptr;
  std::vector<std::vector<std::string>> rows;
  const std::string path = (dir.path() / "data" / "LUMRA" / "lumra.db").string();
  // Opened without the create flag: a missing database gives no rows and no empty file is left in
  // its place.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return rows;
  // The application may be writing at the same time; this waits up to 5 seconds for its lock.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* text = sqlite3_column_text(st, c);
        // Keeps SQL NULL distinct from an empty string in the expected rows.
        row.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
      }
      rows.push_back(std::move(row));
    }
  }
  // Must come before the close, which refuses while a statement is open; finalizing a null
  // statement does nothing.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

Json streamed(Json reply) {
  // Limits the reply to streaming requests, the same ones streamed_bodies() picks out of the log.
  reply["when"] = {{"stream", true}};
  return reply;
}

std::string tagged_call(const std::string& name, const Json& args) {
  return "<tool_call>\n" + Json{{"name", name}, {"arguments", args}}.dump() + "\n";
}

std::string joined_deltas(const std::vector<Json>& payloads) {
  std::string out;
  for (const Json& p : payloads)
    if (p["event_type"] == "delta") out += p["content"].get<std::string>();
  return out;
}

std::vector<std::string> kinds(const std::vector<Json>& payloads) {
  std::vector<std::string> out;
  for (const Json& p : payloads) out.push_back(p["event_type"]);
  return out;
}

}  // namespace lumra::chat::turn::testing
