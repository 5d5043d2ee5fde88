#pragma once
// The whole life of the `lumra-ai` process.
#include <functional>

#include "state/app_handle.h"

namespace lumra::main {

// Logging, the application context on its 8 MiB thread, then either the
// desktop window (when the window shell is built and a display exists) or,
// with --headless, the loopback bridge. Answers the process exit status.
// `on_setup`, for programs that run the application under test, is called
// once setup has run (in the desktop form on the window's main thread);
// `lumra-ai` itself sets none.
int run(int argc, char** argv, const std::function<void(state::AppHandle)>& on_setup = {});

}  // namespace lumra::main
