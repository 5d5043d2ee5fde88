#pragma once
// The runtime's logger, by module path, from the process-wide facility.
#include "platform/logging.h"

namespace lumra::mlx {

inline std::shared_ptr<spdlog::logger> logger() { return lumra::log::get("lumra::mlx"); }

}  // namespace lumra::mlx
