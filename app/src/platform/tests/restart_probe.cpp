// Started by restart_test: notes its start, leaves a descriptor open
// without close-on-exec, puts the program given as its first argument in
// place of its own executable (as an update does), changes its environment
// and then restarts in place.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/restart.h"

int main(int argc, char** argv) {
  lumra::platform::record_process_start(argc, argv);
  if (argc < 2) return 2;
  const int leaked = ::open("/dev/null", O_RDONLY);
  if (leaked < 0 || ::dup2(leaked, 50) != 50) return 3;
  std::error_code ec;
  std::filesystem::rename(argv[1], lumra::platform::started_executable(), ec);
  if (ec) return 4;
  ::setenv("PROBE_MARK", "changed after start", 1);
  auto restarted = lumra::platform::restart_in_place();
  std::fprintf(stderr, "restart failed: %s\n", restarted.error().c_str());
  return 5;
}
