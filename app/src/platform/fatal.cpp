/*
 * Skips exit handlers and destructors, so it flushes both streams by hand first.
 */
#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace lumra::platform {

void fatal(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "lumra-ai: %s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace lumra::platform
