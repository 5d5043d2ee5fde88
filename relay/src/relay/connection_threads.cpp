#include "relay/connection_threads.h"

#include <memory>
#include <system_error>
#include <thread>

namespace lumra::relay {

void ThreadPerConnection::enqueue(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  auto finished = [this] {
    std::lock_guard lock(mutex_);
    if (--running_ == 0) idle_.notify_all();
  };
  auto shared = std::make_shared<std::function<void()>>(std::move(task));
  try {
    std::thread([shared, finished] {
      (*shared)();
      finished();
    }).detach();
  } catch (const std::system_error&) {
    // Out of threads: serve this connection on the accepting thread rather
    // than drop it; the task is what closes its socket.
    (*shared)();
    finished();
  }
}

void ThreadPerConnection::shutdown() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace lumra::relay
