#pragma once
// Polls a condition until it holds or a limit passes (for outcomes of other
// processes that send no event of their own).
#include <chrono>
#include <thread>

namespace lumra::testing {

template <class F>
bool wait_until(F&& condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace lumra::testing
