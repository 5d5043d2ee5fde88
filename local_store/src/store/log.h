#pragma once
// The store's logger, named after its log target.
#include <memory>

#include <spdlog/spdlog.h>

namespace lumra::store {

std::shared_ptr<spdlog::logger> store_log();

}  // namespace lumra::store
