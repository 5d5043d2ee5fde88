// The entry point of the window module; everything else in it stays hidden.
#include "shell/window_module.h"

#include "shell/shell.h"

extern "C" __attribute__((visibility("default"))) const lumra::shell::WindowModule* lumra_window_module() {
  static const lumra::shell::WindowModule module{&lumra::shell::run_shell};
  return &module;
}
