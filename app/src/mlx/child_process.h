#pragma once
// Child processes of the runtime (model server, relay): started with their
// error output on a pipe, read line by line into the log by one detached
// thread per child. The handle only lets callers kill the process.
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "mlx/program_failure.h"

namespace lumra::mlx {

// Shared between a handle and its reader thread. The reader reaps the child
// after end of file and marks it here, under the lock, so a kill through
// the handle never reaches a process id the system has handed out again.
struct ChildState {
  pid_t pid = 0;
  std::mutex mutex;
  bool reaped = false;
  // Mirrors `reaped` for holders that only see the application state's
  // record of the process.
  std::shared_ptr<std::atomic<bool>> exited = std::make_shared<std::atomic<bool>>(false);
  // The last lines of its error output, and its wait status once reaped.
  RecentLines recent;
  std::optional<int> wait_status;
};

// Copies share the same process. Dropping a handle neither kills nor waits.
struct ChildHandle {
  std::shared_ptr<ChildState> state;

  pid_t pid() const { return state ? state->pid : 0; }
  // Signal 9 unless the exit has been collected; failures are ignored.
  void kill() const;
  bool exited() const;
  // Why it stopped, from its last error lines (or how it ended when it
  // wrote none); meant for a child that has exited.
  std::string stop_reason() const;
};

// The model server and the relay, in that order.
using ServerChildren = std::pair<ChildHandle, ChildHandle>;

struct ChildLaunch {
  std::string program;  // a path, or a bare name searched on PATH
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> extra_env;
};

// Which prefix and level the child's error lines get in the log.
enum class LogPump { LlamaServer, Relay };

// Starts the child (inheriting environment, working directory and standard
// input; standard output to the null device) and its reader thread. The
// error is the system's text of the failed start.
Result<ChildHandle> spawn_child(const ChildLaunch& launch, LogPump pump);

}  // namespace lumra::mlx
