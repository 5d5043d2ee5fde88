/*
 * Sends every typed getter through one read() helper, which holds the rule that the first error
 * wins. After an error, getters hand back a default-made value without asking args_ again, so a
 * result means nothing until failed() has been checked.
 */
#include "commands/workspace/arg_reader.h"

namespace lumra::workspace {

template <class T, class Read>
T ArgReader::read(Read&& reader) {
  if (error_) return T{};
  auto value = reader();
  // Tests whether the read succeeded, not the value inside: an absent optional or a boolean false
  // passes through without setting an error.
  if (!value) {
    error_ = value.error();
    return T{};
  }
  return std::move(*value);
}

std::string ArgReader::text(std::string_view key) {
  return read<std::string>([&] { return args_.text(key); });
}

std::optional<std::string> ArgReader::opt_text(std::string_view key) {
  return read<std::optional<std::string>>([&] { return args_.opt_text(key); });
}

bool ArgReader::boolean(std::string_view key) {
  return read<bool>([&] { return args_.boolean(key); });
}

std::optional<bool> ArgReader::opt_bool(std::string_view key) {
  return read<std::optional<bool>>([&] { return args_.opt_bool(key); });
}

std::optional<uint32_t> ArgReader::opt_u32(std::string_view key) {
  return read<std::optional<uint32_t>>([&] { return args_.opt_u32(key); });
}

// After an error this gives JSON null, which is also a valid argument value; only failed() tells
// the two apart.
nlohmann::json ArgReader::json(std::string_view key) {
  return read<nlohmann::json>([&] { return args_.json(key); });
}

std::optional<nlohmann::json> ArgReader::opt_json(std::string_view key) {
  return read<std::optional<nlohmann::json>>([&] { return args_.opt_json(key); });
}

std::optional<std::vector<std::string>> ArgReader::opt_texts(std::string_view key) {
  return read<std::optional<std::vector<std::string>>>([&] { return args_.opt_texts(key); });
}

std::vector<nlohmann::json> ArgReader::jsons(std::string_view key) {
  return read<std::vector<nlohmann::json>>([&] { return args_.jsons(key); });
}

}  // namespace lumra::workspace
