// How a chat turn scales, measured on the real `lumra-ai --headless` with
// the stand-in model server and the relay:
//   1. time to the first and to the last token of a 200-token answer at
//      20 ms, 5 ms and 0 ms per token, read from the model server directly,
//      through the relay, and as `chat_send` deltas on an /events client;
//   2. lumra-ai's CPU time per 1,000 tokens for answers of 1k, 4k and 16k
//      tokens streamed at once;
//   3. one `chat_send` into conversations of 0, 1,000 and 10,000 stored
//      messages.
// Each figure is a median with its range over the repetitions.
//
// It uses the fixed model ports and the application's exit handling frees
// them, so it runs only in a private network namespace:
//   test_support/shared/in_netns.sh build/app/src/commands/chat/turn/chat_scale_bench [repetitions] [conversations]
// With "conversations" only part 3 runs (a quicker loop while working on it,
// or a profile of that part alone).
#include <httplib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support/app_process.h"
#include "test_support/spread.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kLatencyTokens = 200;
constexpr uint16_t kModelPort = 8090;
constexpr uint16_t kRelayPort = 8765;

using lumra::testing::ms_since;
using lumra::testing::show;
using lumra::testing::Spread;
using lumra::testing::spread;

// Prose that never repeats a 200-character block: words drawn by a
// linear congruential generator.
std::vector<std::string> prose_tokens(int count, uint32_t seed) {
  static const char* words[] = {"the", "plan", "covers", "budget", "travel", "Lyon", "museum", "market", "river",
                                "walk", "old", "town", "and", "food", "wine", "for", "two", "days", "with",
                                "a", "train", "from", "Paris", "at", "nine", "in", "spring", "or", "summer"};
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    std::string token = (i == 0 ? "" : " ") + std::string(words[(seed >> 8) % 29]);
    if ((seed >> 20) % 17 == 0) token += ".";
    if ((seed >> 20) % 97 == 0) token += "\n\n";
    out.push_back(std::move(token));
  }
  return out;
}

// `clocked`: the first and the last token are the stand-in's clock as it
// writes them, so a reader can tell how late each reached it.
Json streamed_reply(const std::string& tag, const std::vector<std::string>& tokens, int per_token_ms,
                    bool clocked = false) {
  Json steps = Json::array();
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (per_token_ms > 0) steps.push_back({{"delay_ms", per_token_ms}});
    if (clocked && (i == 0 || i + 1 == tokens.size()))
      steps.push_back({{"clock", true}});
    else
      steps.push_back({{"delta", tokens[i]}});
  }
  steps.push_back({{"finish", "stop"}});
  steps.push_back({{"done", true}});
  return {{"when", {{"stream", true}, {"contains", tag}}}, {"steps", steps}};
}

struct Timing {
  double first_ms = -1, last_ms = -1;  // from the request
  // How late the first and the last clocked token arrived after the
  // stand-in wrote them.
  double first_late_ms = -1, last_late_ms = -1;
};

int64_t now_ns() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// Notes an arriving piece of text: its time, and the lateness of every
// stand-in clock in it.
void note_text(Timing& t, const std::string& text, double at_ms) {
  if (text.empty()) return;
  if (t.first_ms < 0) t.first_ms = at_ms;
  t.last_ms = at_ms;
  const int64_t arrived = now_ns();
  for (size_t i = 0; i < text.size();) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j - i >= 12) {
      const double late = static_cast<double>(arrived - std::stoll(text.substr(i, j - i))) / 1e6;
      if (t.first_late_ms < 0) t.first_late_ms = late;
      t.last_late_ms = late;
    }
    i = j;
  }
}

// A streamed completion read straight from an OpenAI-style server.
Timing read_stream(uint16_t port, const std::string& tag) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(std::chrono::seconds(120));
  const Json body = {{"model", "x"}, {"stream", true}, {"messages", {{{"role", "user"}, {"content", tag}}}}};
  Timing t;
  std::string unparsed;
  const Clock::time_point start = Clock::now();
  httplib::Request req;
  req.method = "POST";
  req.path = "/v1/chat/completions";
  req.headers = {{"Content-Type", "application/json"}};
  req.body = body.dump();
  req.content_receiver = [&](const char* data, size_t len, uint64_t, uint64_t) {
    unparsed.append(data, len);
    for (size_t end; (end = unparsed.find('\n')) != std::string::npos;) {
      std::string line = unparsed.substr(0, end);
      unparsed.erase(0, end + 1);
      if (!line.starts_with("data: ") || line == "data: [DONE]") continue;
      const Json event = Json::parse(line.substr(6), nullptr, false);
      if (!event.is_object()) continue;
      const Json& choices = event.value("choices", Json::array());
      if (choices.empty()) continue;
      const Json delta = choices[0].value("delta", Json::object());
      if (!delta.contains("content") || !delta["content"].is_string() || delta["content"].get<std::string>().empty())
        continue;
      note_text(t, delta["content"].get<std::string>(), ms_since(start));
    }
    return true;
  };
  client.send(req);
  return t;
}

// One /events connection for the whole run; each tab's deltas are timed
// from the moment its `chat_send` was posted.
class EventsClient {
 public:
  EventsClient(uint16_t port, std::string token) : port_(port), token_(std::move(token)) {
    reader_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return connected_; }))
      std::fprintf(stderr, "the /events client could not connect\n");
  }
  ~EventsClient() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }

  void expect(const std::string& tab) {
    std::lock_guard guard(mutex_);
    tabs_[tab] = {Clock::now(), {}, false};
  }
  Timing wait_done(const std::string& tab) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(120), [&] { return tabs_[tab].done; });
    return tabs_[tab].timing;
  }

 private:
  struct Tab {
    Clock::time_point posted;
    Timing timing;
    bool done = false;
  };

  void run() {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(std::chrono::seconds(600));
    std::string unparsed;
    auto got = client.Get("/events", {{"Authorization", "Bearer " + token_}}, [&](const char* data, size_t len) {
      unparsed.append(data, len);
      for (size_t end; (end = unparsed.find("\n\n")) != std::string::npos;) {
        std::string frame = unparsed.substr(0, end);
        unparsed.erase(0, end + 2);
        std::lock_guard guard(mutex_);
        if (frame.find(": connected") != std::string::npos) connected_ = true;
        const size_t data_at = frame.find("\ndata: ");
        if (frame.rfind("event: chat-event", 0) == 0 && data_at != std::string::npos) {
          const Json p = Json::parse(frame.substr(data_at + 7), nullptr, false);
          auto it = p.is_object() ? tabs_.find(p.value("tab_id", "")) : tabs_.end();
          if (it != tabs_.end()) {
            const std::string kind = p.value("event_type", "");
            if (kind == "delta") {
              note_text(it->second.timing, p.value("content", ""), ms_since(it->second.posted));
            } else if (kind == "done") {
              it->second.done = true;
            }
          }
        }
        changed_.notify_all();
      }
      return !stop_;
    });
    if (!got && !stop_) std::fprintf(stderr, "/events ended: %s\n", httplib::to_string(got.error()).c_str());
  }

  uint16_t port_;
  std::string token_;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool connected_ = false;
  std::atomic<bool> stop_{false};
  std::map<std::string, Tab> tabs_;
};

// lumra-ai's user and system CPU time so far, in milliseconds.
double process_cpu_ms(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  std::vector<std::string> fields;
  size_t at = close + 2;
  while (at < stat.size()) {
    size_t space = stat.find(' ', at);
    if (space == std::string::npos) space = stat.size();
    fields.push_back(stat.substr(at, space - at));
    at = space + 1;
  }
  // Fields 14 and 15 (utime, stime); the list starts at field 3.
  const double ticks = std::stod(fields.at(11)) + std::stod(fields.at(12));
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class App {
 public:
  App(const std::filesystem::path& dir, const Json& script, bool through_relay) {
    std::ofstream(dir / "script.json") << script.dump();
    lumra::testing::AppProcessOptions options;
    options.env = {{"LUMRA_LLAMA-SERVER", LUMRA_BENCH_STANDIN},
                   {"LUMRA_BLOCKRELAY", LUMRA_BENCH_BLOCKRELAY},
                   {"LUMRA_MODEL_PATH", (dir / "model" / "lumra-Q4_K_M.gguf").string()},
                   {"LUMRA_STANDIN_SCRIPT", (dir / "script.json").string()},
                   {"LUMRA_TEST_TIMINGS", "health_poll=50,port_free_pause=50"},
                   {"LUMRA_CHAT_BACKEND", through_relay ? "sdar" : ""},
                   {"SPDLOG_LEVEL", "warn"}};
    process_.emplace(options);
    httplib::Client control("127.0.0.1", process_->port());
    for (int i = 0; i < 400; ++i) {
      auto ready = control.Post("/ipc/is_model_ready", auth(), "{}", "application/json");
      if (ready && Json::parse(ready->body)["value"] == true) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    events_.emplace(process_->port(), process_->token());
  }
  ~App() {
    if (process_) process_->stop();
    events_.reset();
  }

  httplib::Headers auth() const { return {{"Authorization", "Bearer " + process_->token()}}; }

  // Posts a `chat_send` and answers the conversation id, with the deltas'
  // timing as an /events client saw them.
  std::string chat_send(const std::string& tab, const std::string& message, Timing* timing = nullptr,
                        const std::string& conversation = "", double* call_ms = nullptr) {
    events_->expect(tab);
    Json args = {{"message", message}, {"tabId", tab}};
    if (!conversation.empty()) args["conversationId"] = conversation;
    httplib::Client chat("127.0.0.1", process_->port());
    chat.set_read_timeout(std::chrono::seconds(300));
    const Clock::time_point start = Clock::now();
    auto answer = chat.Post("/ipc/chat_send", auth(), args.dump(), "application/json");
    if (call_ms) *call_ms = ms_since(start);
    const Json body = answer ? Json::parse(answer->body, nullptr, false) : Json();
    if (!body.is_object() || !body.contains("value") || !body["value"].is_object()) {
      std::fprintf(stderr, "chat_send failed: %s\n", answer ? answer->body.c_str() : "no answer");
      return "";
    }
    const Timing t = events_->wait_done(tab);
    if (timing) *timing = t;
    return body["value"].value("conversation_id", "");
  }

  pid_t pid() const { return process_->pid(); }
  std::filesystem::path db() const { return process_->data_home() / "LUMRA" / "lumra.db"; }

 private:
  std::optional<lumra::testing::AppProcess> process_;
  std::optional<EventsClient> events_;
};

// Adds `count` alternating user and assistant messages after the stored
// ones, as the application's schema holds them.
bool store_messages(const std::filesystem::path& db_path, const std::string& conversation, int count) {
  sqlite3* db = nullptr;
  if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) return false;
  sqlite3_busy_timeout(db, 5000);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO messages (id, conversation_id, ordinal, role, content, metadata, created_at) "
                     "VALUES (?1, ?2, (SELECT COALESCE(MAX(ordinal) + 1, 0) FROM messages WHERE conversation_id = ?2), "
                     "?3, ?4, '{}', '2026-01-01T00:00:00+00:00')",
                     -1, &st, nullptr);
  const std::vector<std::string> words = prose_tokens(60, 7);
  std::string content;
  for (const auto& w : words) content += w;
  bool ok = st != nullptr;
  for (int i = 0; ok && i < count; ++i) {
    const std::string id = conversation + "-seeded-" + std::to_string(i);
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, conversation.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, i % 2 ? "assistant" : "user", -1, SQLITE_STATIC);
    const std::string text = std::to_string(i) + ": " + content;
    sqlite3_bind_text(st, 4, text.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(st) == SQLITE_DONE;
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("LUMRA_TEST_PRIVATE_NET") == nullptr) {
    std::fprintf(stderr, "run this through test_support/shared/in_netns.sh (it uses ports 8090 and 8765)\n");
    return 2;
  }
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const bool only_conversations = argc > 2 && std::string(argv[2]) == "conversations";
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("lumra-scale-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "model");
  std::ofstream(dir / "model" / "lumra-Q4_K_M.gguf") << "GGUF";

  const std::vector<int> paces = {20, 5, 0};
  const std::vector<int> cpu_sizes = {1000, 4000, 16000};
  const std::vector<int> stored_sizes = {0, 1000, 10000};
  Json replies = Json::array();
  auto tag = [](const std::string& what, int a, int b) { return what + "-" + std::to_string(a) + "-" + std::to_string(b); };
  for (int pace : paces)
    for (int r = 0; r < reps; ++r)
      for (const char* path : {"direct", "relay", "send", "relayed"})
        replies.push_back(
            streamed_reply(tag(std::string("lat") + path, pace, r), prose_tokens(kLatencyTokens, 11 + r), pace, true));
  for (int n : cpu_sizes)
    for (int r = 0; r < reps; ++r) replies.push_back(streamed_reply(tag("cpu", n, r), prose_tokens(n, 23 + r), 0));
  for (int n : stored_sizes)
    for (int r = 0; r <= reps; ++r) replies.push_back(streamed_reply(tag("conv", n, r), prose_tokens(40, 31 + r), 0));
  const Json script = {{"replies", replies}, {"default", {{"text", "ok"}}}};

  struct Row {
    std::vector<double> first, last, first_late, last_late;
    void add(const Timing& t) {
      first.push_back(t.first_ms);
      last.push_back(t.last_ms);
      first_late.push_back(t.first_late_ms);
      last_late.push_back(t.last_late_ms);
    }
  };
  std::map<std::pair<int, std::string>, Row> latency;
  std::map<int, std::vector<double>> cpu_per_k;
  std::map<int, std::vector<double>> send_ms;
  {
    App app(dir, script, false);
    for (int pace : only_conversations ? std::vector<int>{} : paces)
      for (int r = 0; r < reps; ++r) {
        Timing t = read_stream(kModelPort, tag("latdirect", pace, r));
        latency[{pace, "direct"}].add(t);
        t = read_stream(kRelayPort, tag("latrelay", pace, r));
        latency[{pace, "relay"}].add(t);
        app.chat_send("lat-" + std::to_string(pace) + "-" + std::to_string(r), tag("latsend", pace, r), &t);
        latency[{pace, "chat_send"}].add(t);
      }
    for (int n : only_conversations ? std::vector<int>{} : cpu_sizes)
      for (int r = 0; r < reps; ++r) {
        const double before = process_cpu_ms(app.pid());
        app.chat_send("cpu-" + std::to_string(n) + "-" + std::to_string(r), tag("cpu", n, r));
        cpu_per_k[n].push_back((process_cpu_ms(app.pid()) - before) * 1000.0 / n);
      }
    for (int n : stored_sizes) {
      // The conversation is made by a first turn, then filled in the store.
      const std::string id = app.chat_send("conv-" + std::to_string(n) + "-make", tag("conv", n, reps));
      if (id.empty() || !store_messages(app.db(), id, n)) {
        std::fprintf(stderr, "could not fill the conversation of %d messages\n", n);
        return 1;
      }
      for (int r = 0; r < reps; ++r) {
        double ms = 0;
        app.chat_send("conv-" + std::to_string(n) + "-" + std::to_string(r), tag("conv", n, r), nullptr, id, &ms);
        send_ms[n].push_back(ms);
      }
    }
  }
  if (!only_conversations) {
    App app(dir, script, true);
    for (int pace : paces)
      for (int r = 0; r < reps; ++r) {
        // Each request takes the reply its tag names; the others stay unused.
        Timing t;
        app.chat_send("relayed-" + std::to_string(pace) + "-" + std::to_string(r), tag("latrelayed", pace, r), &t);
        latency[{pace, "chat_send via relay"}].add(t);
      }
  }
  std::filesystem::remove_all(dir);

  std::printf("%d repetitions; median (min-max)\n\n", reps);
  if (!only_conversations) {
    std::printf("1. %d-token answer. from request: first/last token after the request was sent;\n"
                "   late: first/last token's arrival after the stand-in wrote it (the path's own delay)\n",
                kLatencyTokens);
    for (int pace : paces) {
      std::printf("  %2d ms/token (answer about %.0f ms):\n", pace, spread(latency[{pace, "direct"}].last).median);
      for (const char* path : {"direct", "relay", "chat_send", "chat_send via relay"}) {
        const Row& row = latency[{pace, path}];
        std::printf("    %-20s from request first %s last %s | late first %s last %s\n", path,
                    show(spread(row.first)).c_str(), show(spread(row.last)).c_str(),
                    show(spread(row.first_late)).c_str(), show(spread(row.last_late)).c_str());
      }
    }
    std::printf("\n2. lumra-ai CPU per 1,000 tokens (answer streamed at once)\n");
    // The process's CPU time is counted in clock ticks (10 ms): the mean over
    // all repetitions is the finer figure for short answers.
    for (int n : cpu_sizes) {
      double sum = 0;
      for (double v : cpu_per_k[n]) sum += v;
      std::printf("  %6d tokens: %s, mean %.2f ms\n", n, show(spread(cpu_per_k[n])).c_str(),
                  sum / static_cast<double>(cpu_per_k[n].size()));
    }
  }
  std::printf("\n3. one chat_send (posted to answered) into a stored conversation\n");
  for (int n : stored_sizes) std::printf("  %6d messages: %s\n", n, show(spread(send_ms[n])).c_str());
  return 0;
}
