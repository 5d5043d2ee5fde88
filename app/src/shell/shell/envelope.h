#pragma once
// The one answer form the page's bridge reads: {"ok":true,"value":…},
// {"ok":true,"bytes":"<base64>"} (a byte buffer, handed to the page as a
// Uint8Array) or {"ok":false,"error":"…"}, whose text the page receives
// unchanged.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace lumra::shell {

struct Answer {
  Answer() = default;
  Answer(nlohmann::ordered_json v) : value(std::move(v)) {}  // NOLINT: a value is an answer
  static Answer of_bytes(std::string b) {
    Answer a;
    a.bytes = std::move(b);
    return a;
  }
  nlohmann::ordered_json value;
  std::optional<std::string> bytes;
};

std::string envelope_text(const Result<Answer>& answer);

// JSON text that is always valid UTF-8: invalid bytes in strings become
// U+FFFD instead of failing the whole answer.
std::string safe_dump(const nlohmann::ordered_json& value);

}  // namespace lumra::shell
