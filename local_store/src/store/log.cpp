#include "store/log.h"

namespace lumra::store {

std::shared_ptr<spdlog::logger> store_log() {
  static constexpr const char* kTarget = "local_store::store";
  if (auto existing = spdlog::get(kTarget)) return existing;
  // Share the default logger's sinks so the application's log setup applies.
  auto logger = spdlog::default_logger()->clone(kTarget);
  try {
    spdlog::register_logger(logger);
  } catch (const spdlog::spdlog_ex&) {
    // Another thread registered it first.
    if (auto existing = spdlog::get(kTarget)) return existing;
  }
  return logger;
}

}  // namespace lumra::store
