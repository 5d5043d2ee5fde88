#pragma once
// The window shell as a module of its own: GTK, WebKitGTK and libnotify
// (about a hundred and fifty system libraries) are loaded by a windowed run
// only, when it opens the module; a headless run never maps them.
#include <cstddef>
#include <span>

#include "shell/shell_host.h"

namespace lumra::shell {

// What the module hands out: run_shell() of shell.h.
struct WindowModule {
  int (*run_shell)(ShellHost host);
};

// The exported symbol: `const WindowModule* lumra_window_module()`.
inline constexpr const char* kWindowModuleEntry = "lumra_window_module";

// The module's bytes, carried by the executable (lumra_window_image).
std::span<const std::byte> window_module_image();

}  // namespace lumra::shell
