#pragma once
// The whole life of the `lumra-ai` process.
namespace lumra::lib {

// Logging, the application context on its 8 MiB thread, then either the
// desktop window (when the window shell is built and a display exists) or,
// with --headless, the loopback bridge. Answers the process exit status.
int run(int argc, char** argv);

}  // namespace lumra::lib
