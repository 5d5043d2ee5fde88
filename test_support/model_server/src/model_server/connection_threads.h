#pragma once
// Runs every connection of the stand-in on its own thread: scripted gates
// and delays hold a connection for as long as a test likes, and must never
// hold up another request.
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include <httplib.h>

namespace lumra::standin {

class ThreadPerConnection : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> task) override {
    auto shared = std::make_shared<std::function<void()>>(std::move(task));
    try {
      std::thread([shared] { (*shared)(); }).detach();
    } catch (const std::system_error&) {
      (*shared)();
    }
  }
  // The process ends by being killed; blocked connections are not waited for.
  void shutdown() override {}
};

}  // namespace lumra::standin
