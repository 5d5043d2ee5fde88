#pragma once
// A task queue for cpp-httplib that runs every connection on a thread of its
// own. The library's default pool has a fixed number of workers; slow
// requests (long model answers, paced walks) would queue behind each other.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

#include <httplib.h>

namespace lumra::relay {

class ThreadPerConnection : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> task) override;
  // Waits for the running connections to finish.
  void shutdown() override;

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

}  // namespace lumra::relay
