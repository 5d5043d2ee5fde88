#pragma once
// Restarting the application in place: the same process (pid), started
// anew from the executable it was started from, with the arguments and
// environment it was started with.
#include <filesystem>

#include "common/result.h"

namespace lumra::platform {

// Notes what a restart needs while it is still true: the path that
// /proc/self/exe names now (after an update has replaced the file, the link
// names the deleted one), the arguments, the environment and the signal
// mask. Called once, first thing in `run`.
void record_process_start(int argc, char** argv);

// The executable the process was started from: the recorded path, or the
// one /proc/self/exe names now when nothing was recorded.
std::filesystem::path started_executable();

// Replaces the process image with a fresh start of started_executable().
// Every descriptor above 2 is closed by the exec (listeners included, so
// the new start can bind the same ports) and the signal mask is the one of
// the start. Returns only when the exec failed, with the system's text.
Status restart_in_place();

}  // namespace lumra::platform
