#pragma once
// What a command, task or thread holds to reach the application: the
// state (empty before setup has put it under management) and the pools.
#include <algorithm>
#include <memory>
#include <thread>

#include "platform/elastic_pool.h"
#include "state/app_state.h"

namespace lumra::state {

// The asynchronous runtime: worker threads for command tasks and a
// blocking pool for jobs that hold a thread for a long time. Both start
// their threads on demand and let idle ones go after 10 s.
struct Runtime {
  // A task holds its thread while it waits on the network (a chat turn, a
  // page fetch, a download), so up to 64 run at once, far more than the
  // interface asks for together. Short commands come in bursts (a page
  // loads its lists at once): as many idle threads as the machine has
  // cores are kept for them.
  platform::ElasticPool workers{{.max_threads = 64, .kept_idle = std::max(1u, std::thread::hardware_concurrency())}};
  // The inference start-up, the start after a download and transcriptions:
  // rare and long, so no thread waits for them between runs.
  platform::ElasticPool blocking{{.max_threads = 512, .kept_idle = 0}};
};

struct AppHandle {
  std::shared_ptr<AppState> state;
  Runtime* runtime = nullptr;
};

}  // namespace lumra::state
