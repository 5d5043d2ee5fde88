#pragma once
// Building the application context on a thread of its own with an 8 MiB
// stack, as start-up requires; start-up waits for it.
#include <cstddef>
#include <functional>

#include "manifest/app_manifest.h"

namespace lumra::manifest {

inline constexpr size_t kContextThreadStack = 8 * 1024 * 1024;

// Runs `builder` on the context thread and hands back its result. When the
// builder throws, writes one line to standard error and ends the process
// with status 101. When the thread cannot be created, start-up stops with
// "unable to create thread with 8MiB stack".
AppContext build_on_context_thread(const std::function<AppContext()>& builder);

// The stack size the calling thread was created with (for tests).
size_t current_thread_stack_size();

}  // namespace lumra::manifest
