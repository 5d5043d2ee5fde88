#pragma once
// The stand-in model server's state and routes: scripted chat completions,
// a scriptable /health, and control routes under /_standin/ with which a
// test reads what the server saw and opens gates.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model_server/script.h"

namespace httplib {
class Server;
}

namespace lumra::standin {

struct StandinState {
  std::mutex mutex;
  std::condition_variable changed;  // a new event or an opened gate

  std::deque<Reply> queue;
  std::optional<Reply> fallback;
  HealthScript health;
  int health_calls = 0;
  bool health_forced_down = false;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  std::set<std::string> open_gates;
  std::vector<nlohmann::json> events;
  int request_seq = 0;
  std::FILE* log_file = nullptr;  // one JSON line per event, when set

  explicit StandinState(Script script);
};

void install_routes(httplib::Server& server, StandinState& state);

}  // namespace lumra::standin
