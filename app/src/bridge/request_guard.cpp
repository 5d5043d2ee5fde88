/*
 * Runs a request's head through checks in a fixed order (host, origin, method, path, token) and
 * returns the first refusal. A wrong host therefore gets 403 even when the token is missing too.
 * Only paths for which token_needed asks for one reach the token comparison.
 */
#include "bridge/request_guard.h"

#include <openssl/crypto.h>

#include "common/text.h"

namespace lumra::bridge {
namespace {

enum class Needs { Nothing, Header, HeaderOrQuery };

Needs token_needed(std::string_view path) {
  if (path.starts_with("/ipc/")) return Needs::Header;
  if (path == "/events") return Needs::HeaderOrQuery;
  return Needs::Nothing;
}

}  // namespace

bool same_secret(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp reads a.size() bytes from both texts, so unequal lengths must be ruled out
  // first.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<Refusal> refuse_request(const RequestHead& head, uint16_t port, std::string_view token) {
  const std::string suffix = ":" + std::to_string(port);
  const std::string host = text::ascii_lower(head.host);
  if (host != "127.0.0.1" + suffix && host != "localhost" + suffix) return Refusal{403, "Forbidden host"};
  // No Origin passes; a repeated one arrives as "" and matches neither form, so it is refused.
  if (head.origin) {
    const std::string origin = text::ascii_lower(*head.origin);
    if (origin != "http://127.0.0.1" + suffix && origin != "http://localhost" + suffix)
      return Refusal{403, "Forbidden origin"};
  }
  if (head.method != "GET" && head.method != "HEAD" && head.method != "POST")
    return Refusal{405, "Method not allowed"};
  if (head.method == "POST" && !head.path.starts_with("/ipc/")) return Refusal{404, "Not found"};
  const Needs needs = token_needed(head.path);
  if (needs == Needs::Nothing) return std::nullopt;
  std::string_view presented;
  // A Bearer header wins over the query: if it is wrong, a correct query token does not help.
  if (head.authorization.starts_with("Bearer ")) presented = head.authorization.substr(7);
  else if (needs == Needs::HeaderOrQuery && head.query_token) presented = *head.query_token;
  if (presented.empty() || !same_secret(presented, token)) return Refusal{401, "Unauthorized"};
  return std::nullopt;
}

}  // namespace lumra::bridge
