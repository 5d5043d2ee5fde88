#pragma once
// Who may use the bridge, decided from the request line and headers alone,
// before any of a body is read: the Host must be the bridge itself (a name
// another site rebound to 127.0.0.1 is not), an Origin, when there is one,
// must be the bridge's own, and /ipc and /events need the per-launch token
// ("Authorization: Bearer", or "?token=" for /events, which EventSource
// cannot give headers).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumra::bridge {

struct RequestHead {
  std::string_view method;
  std::string_view path;                   // without the query
  std::string_view host;                   // empty when absent or repeated
  std::optional<std::string_view> origin;  // "" when repeated
  std::string_view authorization;          // the Authorization header
  std::optional<std::string_view> query_token;
};

struct Refusal {
  int status;
  std::string reason;
};

// Nothing when the request may go on. Only a command call carries a body:
// a POST elsewhere, and any method but GET, HEAD and POST, is refused
// before its body would be read.
std::optional<Refusal> refuse_request(const RequestHead& head, uint16_t port, std::string_view token);

// Compares in time that does not depend on where the texts differ.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace lumra::bridge
