#pragma once
// The relay's result type: a value or an error text. The relay is a program
// of its own and shares no code with the application, so it keeps its own
// copy of this small idea.
#include <expected>
#include <string>

namespace lumra::relay {

template <class T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace lumra::relay
