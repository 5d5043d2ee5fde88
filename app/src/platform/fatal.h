#pragma once
// Start-up failures that leave nothing to run with: one line on standard
// error with the fixed message, then the process ends with status 101.
#include <string>

namespace lumra::platform {

[[noreturn]] void fatal(const std::string& message);

}  // namespace lumra::platform
