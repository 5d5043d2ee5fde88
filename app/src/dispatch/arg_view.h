#pragma once
// A command body's view of its arguments. The dispatcher has checked every
// declared argument against the catalogue before the body runs, so a read
// answers the value itself and a body never checks an argument again.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/args.h"

namespace lumra::dispatch {

struct CommandInfo;

class ArgView {
 public:
  // `info` is the command's declaration (null: it declares nothing).
  ArgView(Args args, const CommandInfo* info);

  std::string text(std::string_view key) const;
  std::optional<std::string> opt_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> opt_bool(std::string_view key) const;
  std::optional<uint32_t> opt_u32(std::string_view key) const;
  std::optional<uint64_t> opt_u64(std::string_view key) const;
  nlohmann::json json(std::string_view key) const;  // null is a value
  std::optional<nlohmann::json> opt_json(std::string_view key) const;
  std::optional<std::vector<std::string>> opt_texts(std::string_view key) const;
  std::vector<nlohmann::json> jsons(std::string_view key) const;
  nlohmann::json record(std::string_view key) const;

  // The text of a check the catalogue cannot express (a record's shape, a
  // rule across fields): "invalid args `{key}` for command `{command}`: {detail}".
  std::string error(std::string_view key, std::string_view detail) const { return args_.error(key, detail); }

 private:
  // Reading a key the catalogue does not declare with that kind is a fault
  // of the body, not of the page: it throws, and the dispatcher answers the
  // text as it answers any body that throws.
  template <class T>
  T take(std::string_view key, ArgKind kind, Result<T> (Args::*read)(std::string_view) const) const;

  Args args_;
  const CommandInfo* info_;
};

}  // namespace lumra::dispatch
