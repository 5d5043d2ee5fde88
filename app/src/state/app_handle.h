#pragma once
// What a command, task or thread holds to reach the application: the
// state (empty before setup has put it under management) and the pools.
#include <memory>

#include "state/app_state.h"
#include "state/task_pool.h"

namespace lumra::state {

// The asynchronous runtime: worker threads for command tasks and a
// blocking pool for jobs that hold a thread for a long time.
struct Runtime {
  TaskPool workers{64};
  TaskPool blocking{512};
};

struct AppHandle {
  std::shared_ptr<AppState> state;
  Runtime* runtime = nullptr;
};

}  // namespace lumra::state
