#pragma once
// One entry of a tab's in-memory chat history. The application state keeps
// these per tab and the chat code reads them, so the record lives in this
// header alone, which needs nothing else.
#include <string>

namespace lumra::state {

struct SessionMessage {
  std::string id;         // UUID version 4
  std::string role;       // "user" or "assistant" ("system" is skipped by readers)
  std::string content;
  std::string timestamp;  // RFC 3339 UTC, "+00:00"
};

}  // namespace lumra::state
