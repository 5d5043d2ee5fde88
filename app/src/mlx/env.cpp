/*
 * Turns environment variables into numbers, local URLs and a directory. The numeric readers fetch
 * their text through env_text() and pass it to one strict parser, and the URL functions build on
 * those readers. A value that cannot be used is treated like an unset one, without a message.
 */
#include "mlx/env.h"

#include <charconv>
#include <cstdlib>
#include <limits>

#include "common/text.h"

namespace lumra::mlx {
namespace {

template <class T>
std::optional<T> parse_whole(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || (std::is_signed_v<T> && text.front() == '-'))) {
    // from_chars accepts no leading plus, so the sign is taken off here and only a minus is put
    // back. One sign at most is removed: "+80" gives 80, while "+-5" fails the digit test.
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  // Parse the digits with the sign in front so the signed minimum fits.
  std::string digits = negative ? "-" + std::string(text) : std::string(text);
  T value{};
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The digits alone do not prove the range: "65536" passes the loop but is reported as out of
  // range for uint16_t.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> env_text(const char* name) {
  const char* raw = std::getenv(name);
  if (raw == nullptr) return std::nullopt;
  std::string value(raw);
  if (!text::is_valid_utf8(value)) return std::nullopt;
  return value;
}

std::optional<uint16_t> parse_u16(std::string_view text) { return parse_whole<uint16_t>(text); }
std::optional<uint32_t> parse_u32(std::string_view text) { return parse_whole<uint32_t>(text); }
std::optional<int32_t> parse_i32(std::string_view text) { return parse_whole<int32_t>(text); }
std::optional<uint64_t> parse_u64(std::string_view text) { return parse_whole<uint64_t>(text); }

uint16_t env_u16(const char* name, uint16_t fallback) {
  auto text = env_text(name);
  if (!text) return fallback;
  // Surrounding spaces are not trimmed, so "8080 " yields the fallback.
  return parse_u16(*text).value_or(fallback);
}

uint32_t env_u32(const char* name, uint32_t fallback) {
  auto text = env_text(name);
  if (!text) return fallback;
  return parse_u32(*text).value_or(fallback);
}

std::optional<int32_t> env_i32(const char* name) {
  auto text = env_text(name);
  if (!text) return std::nullopt;
  return parse_i32(*text);
}

std::string local_base_url(uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

std::string server_url() { return local_base_url(env_u16("LUMRA_PORT", kDefaultRelayPort)); }

uint16_t llama_port() { return env_u16("LUMRA_LLAMA_PORT", kDefaultLlamaPort); }

std::string llama_server_url() { return local_base_url(llama_port()); }

std::filesystem::path dev_base_dir() {
  if (auto dir = env_text("LUMRA_APP_DIR")) return *dir;
#ifdef LUMRA_APP_SOURCE_DIR
  std::filesystem::path source(LUMRA_APP_SOURCE_DIR);
  // "/src/app" gives "/src". A bare "app" has no parent and "/" is its own parent, so both go on
  // to the last return.
  if (source.has_parent_path() && source.parent_path() != source) return source.parent_path();
#endif
  return ".";
}

}  // namespace lumra::mlx
