#pragma once
// One entry of a tab's in-memory chat history.
#include <string>

namespace lumra::chat {

struct SessionMessage {
  std::string id;
  std::string role;  // "user", "assistant" or "system"
  std::string content;
  std::string timestamp;  // RFC 3339 UTC
};

}  // namespace lumra::chat
