#pragma once
// Whether a round's prompt fits the model's context, checked before it is
// sent: a server started with a smaller context than the prompt refuses
// it, or (older llama.cpp servers) silently cuts its start, the system
// prompt first.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http_client.h"

namespace lumra::chat::turn {

// Tokens of a text by a rule that errs on the high side for prose: a run
// of letters counts one token per four, each digit, punctuation mark,
// line break and other character one, spaces nothing.
uint64_t estimate_text_tokens(std::string_view text);

// The same over a message list (text parts of each content, and a few
// tokens for each message's frame).
uint64_t estimate_prompt_tokens(const std::vector<nlohmann::json>& messages);

// The context size the model server was started with; LUMRA_CTX_SIZE's
// (default 8192) before one was started.
uint32_t model_context_size();

struct PromptSize {
  uint64_t tokens = 0;
  bool counted = false;  // the model server counted its large texts itself
};

// The prompt's tokens: the estimate, or when that reaches half the
// context, the model server's own count of each large text (kept for the
// texts that come back, such as the system prompt) with the rest
// estimated, when it gives one.
PromptSize measure_prompt(const platform::HttpClient& client, const std::string& model_server_url,
                          const std::vector<nlohmann::json>& messages, uint32_t context);

// The overflow text when the prompt does not fit, else none.
std::optional<std::string> prompt_overflow(const PromptSize& size, uint32_t context);

}  // namespace lumra::chat::turn
