#pragma once
// The desktop form of `run`: window `main` through the window shell.
#include "lib/dispatcher.h"
#include "manifest/app_manifest.h"
#include "shell/shell_host.h"

namespace lumra::lib {

// What the window shell gets from the application: window `main` and the
// grants of the manifest, the dispatcher for the application's commands,
// the embedded interface, setup when the window is ready and the exit
// handling. The dispatcher must outlive the shell.
shell::ShellHost shell_host(const manifest::AppContext& context, Dispatcher& dispatcher);

// Opens the window, runs setup when it is ready, delivers backend events
// into it and runs the exit handling when the event loop ends.
int run_desktop(const manifest::AppContext& context);

}  // namespace lumra::lib
