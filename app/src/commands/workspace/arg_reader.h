#pragma once
// Reads a command's arguments one after another in declared order. The
// first failing argument's text is kept and every later read is skipped,
// so a body asks `failed()` once, after its last read, before it touches
// the store.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/args.h"

namespace lumra::workspace {

class ArgReader {
 public:
  explicit ArgReader(const lib::Args& args) : args_(args) {}

  std::string text(std::string_view key);
  std::optional<std::string> opt_text(std::string_view key);
  bool boolean(std::string_view key);
  std::optional<bool> opt_bool(std::string_view key);
  std::optional<uint32_t> opt_u32(std::string_view key);
  nlohmann::json json(std::string_view key);  // null is a value
  std::optional<nlohmann::json> opt_json(std::string_view key);
  std::optional<std::vector<std::string>> opt_texts(std::string_view key);
  std::vector<nlohmann::json> jsons(std::string_view key);

  // The first argument error, if any.
  const std::optional<std::string>& failed() const { return error_; }

 private:
  template <class T, class Read>
  T read(Read&& reader);

  const lib::Args& args_;
  std::optional<std::string> error_;
};

}  // namespace lumra::workspace
