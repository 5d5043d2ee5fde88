#pragma once
// The desktop form of `run`: window `main` through the window shell.
#include "manifest/app_manifest.h"

namespace lumra::lib {

// Opens the window, runs setup when it is ready, delivers backend events
// into it and runs the exit handling when the event loop ends.
int run_desktop(const manifest::AppContext& context);

}  // namespace lumra::lib
