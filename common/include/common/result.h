#pragma once
// The one result type of the project: a value or an error text. The text is
// what callers show; a command answers it to the interface unchanged.
#include <expected>
#include <string>

namespace lumra {

template <class T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace lumra
