#pragma once
// The chat turn's logger, by module path, from the process-wide facility.
#include "platform/logging.h"

namespace lumra::chat::turn {

inline std::shared_ptr<spdlog::logger> turn_log() { return lumra::log::get("lumra::chat"); }

}  // namespace lumra::chat::turn
