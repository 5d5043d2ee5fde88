#include "commands/chat/turn/prompt_fit.h"

#include <functional>
#include <mutex>
#include <unordered_map>

#include "common/bounded_json.h"
#include "common/text.h"
#include "mlx/env.h"
#include "mlx/http.h"
#include "mlx/model_server.h"
#include "mlx/server_error.h"

namespace lumra::chat::turn {
namespace {

using Json = nlohmann::json;

constexpr uint32_t kDefaultContext = 8192;
// The chat template's frame around each message ("<|im_start|>user\n" …).
constexpr uint64_t kMessageFrameTokens = 8;
// Texts from this size on are worth the server's count.
constexpr size_t kCountedBytes = 256;

bool ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The text of a message's content: a string, or the text parts of a list.
std::string content_text(const Json& content) {
  if (content.is_string()) return content.get<std::string>();
  std::string out;
  if (!content.is_array()) return out;
  for (const Json& part : content)
    if (part.is_object() && part.value("type", "") == "text" && part.contains("text") && part["text"].is_string())
      out += part["text"].get<std::string>();
  return out;
}

std::optional<Json> post(const platform::HttpClient& client, const std::string& url, const Json& body) {
  auto answer = mlx::http_post_json(client, url, body.dump());
  if (!answer || answer->status < 200 || answer->status > 299) return std::nullopt;
  auto parsed = common::parse_bounded_lossy(answer->body);
  if (!parsed || !parsed.value.is_object()) return std::nullopt;
  return std::move(parsed.value);
}

// The server's counts of large texts (the system prompt, long messages),
// which come back round after round: each is asked for once per started
// server. Keyed by the text's digest and length.
class CountCache {
 public:
  std::optional<uint64_t> find(uint64_t key) {
    std::lock_guard guard(mutex_);
    sync();
    auto it = counts_.find(key);
    return it == counts_.end() ? std::nullopt : std::optional<uint64_t>(it->second);
  }
  void keep(uint64_t key, uint64_t tokens) {
    std::lock_guard guard(mutex_);
    sync();
    if (counts_.size() >= kEntries) counts_.clear();
    counts_[key] = tokens;
  }

 private:
  static constexpr size_t kEntries = 256;
  // Another server (another model, perhaps) counts afresh.
  void sync() {
    const uint64_t launches = mlx::server_launch_count();
    if (launches != launches_) counts_.clear();
    launches_ = launches;
  }
  std::mutex mutex_;
  std::unordered_map<uint64_t, uint64_t> counts_;
  uint64_t launches_ = 0;
};

CountCache& count_cache() {
  static CountCache cache;
  return cache;
}

std::optional<uint64_t> server_count(const platform::HttpClient& client, const std::string& base, const std::string& text) {
  const uint64_t key = std::hash<std::string>{}(text) ^ (static_cast<uint64_t>(text.size()) << 1);
  if (auto known = count_cache().find(key)) return known;
  auto tokens = post(client, base + "/tokenize", Json{{"content", text}});
  if (!tokens || !tokens->contains("tokens") || !(*tokens)["tokens"].is_array()) return std::nullopt;
  const uint64_t count = (*tokens)["tokens"].size();
  count_cache().keep(key, count);
  return count;
}

}  // namespace

uint64_t estimate_text_tokens(std::string_view text) {
  uint64_t tokens = 0;
  size_t letters = 0;
  auto end_word = [&] {
    tokens += (letters + 3) / 4;
    letters = 0;
  };
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (ascii_letter(byte)) {
      ++letters;
      ++at;
      continue;
    }
    end_word();
    if (byte == ' ' || byte == '\t' || byte == '\r') {
      ++at;
      continue;
    }
    ++tokens;
    at += byte < 0x80 ? 1 : text::decode_at(text, at).size;
  }
  end_word();
  return tokens;
}

uint64_t estimate_prompt_tokens(const std::vector<Json>& messages) {
  uint64_t tokens = 0;
  for (const Json& m : messages)
    if (m.is_object()) tokens += kMessageFrameTokens + estimate_text_tokens(content_text(m.value("content", Json())));
  return tokens;
}

uint32_t model_context_size() {
  if (auto launch = mlx::last_server_launch(); launch && launch->context_size > 0) return launch->context_size;
  return mlx::env_u32("LUMRA_CTX_SIZE", kDefaultContext);
}

PromptSize measure_prompt(const platform::HttpClient& client, const std::string& model_server_url,
                          const std::vector<Json>& messages, uint32_t context) {
  PromptSize size{estimate_prompt_tokens(messages), false};
  if (size.tokens * 2 < context) return size;
  // Near the limit the large texts are counted by the server itself; the
  // small ones, and each message's frame, stay estimated.
  PromptSize counted{0, false};
  for (const Json& m : messages) {
    if (!m.is_object()) continue;
    const std::string text = content_text(m.value("content", Json()));
    counted.tokens += kMessageFrameTokens;
    if (text.size() < kCountedBytes) {
      counted.tokens += estimate_text_tokens(text);
      continue;
    }
    const std::optional<uint64_t> tokens = server_count(client, model_server_url, text);
    if (!tokens) return size;  // no server to count: the estimate stands
    counted.tokens += *tokens;
    counted.counted = true;
  }
  return counted.counted ? counted : size;
}

std::optional<std::string> prompt_overflow(const PromptSize& size, uint32_t context) {
  if (size.tokens < context) return std::nullopt;
  // An estimate is not given out as a count.
  if (!size.counted) return mlx::context_overflow_text(std::nullopt, std::nullopt);
  return mlx::context_overflow_text(size.tokens, context);
}

}  // namespace lumra::chat::turn
