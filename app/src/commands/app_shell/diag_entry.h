#pragma once
// A diagnostics record the interface sends with diag_log. Nothing of it is
// kept; reading it checks its shape.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "common/result.h"

namespace lumra::app_shell {

struct DiagEntry {
  std::string type;
  std::string message;
  std::string stack;  // empty when absent
  nlohmann::json meta;  // null when absent
  std::optional<int64_t> ts;
};

// `type` and `message` are required strings, `stack` an optional string,
// `meta` any value, `ts` an optional signed 64-bit whole number (null is
// none); other members are ignored. The error is the JSON reader's detail,
// "missing field `message`", "invalid type: floating point `1.5`, expected
// i64" and the like.
Result<DiagEntry> read_diag_entry(const nlohmann::json& value);

}  // namespace lumra::app_shell
