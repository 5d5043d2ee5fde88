#pragma once
// Shared objects that the executable carries inside itself and opens only
// when a feature needs them: the window toolkit and the image and PDF
// engines (with the hundred-odd system libraries behind them) then cost
// nothing to a run that does not use them, and an update that replaces the
// executable replaces them with it.
#include <cstddef>
#include <span>

#include "common/result.h"

namespace lumra::platform {

// Opens `image` (the bytes of a shared object built with this executable)
// under `name` and answers the address of its symbol `entry`. Each call
// opens a new copy and holds a descriptor for the process's life: callers
// keep the answer (a function-local static does).
// Errors name the module and the loader's reason, for example a system
// library it needs that is not installed.
Result<void*> open_embedded_module(const char* name, std::span<const std::byte> image, const char* entry);

// The table of functions that the module hands out through `entry`, a
// `const Api* entry()` of its own.
template <class Api>
Result<const Api*> open_embedded_api(const char* name, std::span<const std::byte> image, const char* entry) {
  auto symbol = open_embedded_module(name, image, entry);
  if (!symbol) return fail(symbol.error());
  return reinterpret_cast<const Api* (*)()>(*symbol)();
}

}  // namespace lumra::platform
