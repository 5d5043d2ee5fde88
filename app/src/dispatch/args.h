#pragma once
// Reading a command's arguments out of the invoke payload, one key at a
// time, with the texts the interface receives when an argument is wrong:
//   invalid args `{key}` for command `{command}`: {detail}
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"

namespace lumra::dispatch {

// What the page sent: a JSON value (normally an object keyed by argument
// name) or raw bytes.
struct Payload {
  std::variant<nlohmann::json, std::string> body = nlohmann::json::object();

  static Payload json(nlohmann::json value) { return Payload{std::move(value)}; }
  static Payload bytes(std::string raw) { return Payload{std::move(raw)}; }
  bool is_bytes() const { return std::holds_alternative<std::string>(body); }
};

// The argument kinds of the command table.
enum class ArgKind { Text, OptText, Bool, OptBool, OptU32, OptU64, Json, OptJson, OptTexts, Jsons, Record };

struct ArgDecl {
  std::string_view key;
  ArgKind kind;
};

class Args {
 public:
  Args(std::string_view command, const Payload& payload) : command_(command), payload_(payload) {}

  std::string_view command() const { return command_; }

  Result<std::string> text(std::string_view key) const;
  Result<std::optional<std::string>> opt_text(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::optional<bool>> opt_bool(std::string_view key) const;
  Result<std::optional<uint32_t>> opt_u32(std::string_view key) const;
  Result<std::optional<uint64_t>> opt_u64(std::string_view key) const;
  Result<nlohmann::json> json(std::string_view key) const;  // null is a value
  Result<std::optional<nlohmann::json>> opt_json(std::string_view key) const;
  Result<std::optional<std::vector<std::string>>> opt_texts(std::string_view key) const;
  Result<std::vector<nlohmann::json>> jsons(std::string_view key) const;
  // A record read from the value under a key that must be present; the
  // record's own reader checks its shape.
  Result<nlohmann::json> record(std::string_view key) const;

  // Checks one argument of the given kind where it lies, copying nothing,
  // for checking a declared list.
  Status check(const ArgDecl& decl) const;

  // "invalid args `{key}` for command `{command}`: {detail}"
  std::string error(std::string_view key, std::string_view detail) const;

 private:
  // The value under `key`, nothing when absent; an error for a bytes payload.
  Result<const nlohmann::json*> lookup(std::string_view key) const;
  Result<const nlohmann::json*> required(std::string_view key) const;
  // The value when it has the kind `is_kind` accepts (any, without one);
  // nullptr for an optional key that is absent or null.
  Result<const nlohmann::json*> typed(std::string_view key, bool needed, bool (*is_kind)(const nlohmann::json&),
                                      std::string_view expected) const;
  // An optional array whose items are all strings.
  Result<const nlohmann::json*> texts_at(std::string_view key) const;

  std::string command_;
  const Payload& payload_;
};

// An outside text as error texts quote it: whole up to 100 bytes, else its
// first 100 bytes (cut on a character boundary) and "…". The texts go back
// to the page and into logs whatever was sent.
std::string short_prefix(std::string_view text);

// The JSON reader's wording for a value of the wrong kind:
// "invalid type: {found}, expected {expected}".
std::string invalid_type(const nlohmann::json& found, std::string_view expected);

}  // namespace lumra::dispatch
