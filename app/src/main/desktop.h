#pragma once
// The desktop form of `run`: window `main` through the window shell.
#include <functional>
#include <memory>

#include "dispatch/dispatcher.h"
#include "main/window_commands.h"
#include "manifest/app_manifest.h"
#include "shell/shell_host.h"
#include "state/app_handle.h"

namespace lumra::main {

// What the window shell gets from the application: window `main` and the
// grants of the manifest, the dispatcher for the application's commands,
// the embedded interface, setup when the window is ready, the window
// operations for the window commands (into `window`) and the exit
// handling. The dispatcher must outlive the shell.
shell::ShellHost shell_host(const manifest::AppContext& context, dispatch::Dispatcher& dispatcher,
                            std::shared_ptr<WindowLink> window,
                            const std::function<void(state::AppHandle)>& on_setup = {});

// Opens the window module (a system without the window toolkit answers 2
// after one line on standard error, nothing having started), then the
// window; runs setup when it is ready, delivers backend events into it and
// runs the exit handling when the event loop ends. `on_setup`
// (for programs that run the application under test) is called on the
// main thread once setup has run.
int run_desktop(const manifest::AppContext& context, const std::function<void(state::AppHandle)>& on_setup = {});

}  // namespace lumra::main
