#pragma once
// Which requests the relay serves at all. It listens on the loopback
// address, which every web page the user opens can also reach: a page may
// send a plain-text POST without asking first, and a name it controls may
// be rebound to 127.0.0.1. So a request must name the relay's own address
// in Host, come from no web origin other than a loopback one, and carry
// its body as application/json (which a page cannot send across origins
// without a preflight the relay never grants). Local clients (the
// application, OpenAI-style clients, curl) send all of that as they are.
#include <optional>
#include <string>
#include <string_view>

#include "relay/settings.h"

namespace lumra::relay {

struct Refusal {
  int status;
  std::string reason;  // plain text
};

struct RequestHead {
  std::string_view method;
  std::string_view path;
  std::string_view host;                    // empty when absent
  std::optional<std::string_view> origin;   // absent, or its value
  std::string_view content_type;            // empty when absent
};

// 127.0.0.1, localhost or [::1] with the relay's port, or the listening
// address itself; letter case does not matter.
bool host_allowed(std::string_view host, const RelaySettings& settings);

// http or https on 127.0.0.1, localhost or [::1], with any port.
bool loopback_origin(std::string_view origin);

// The media type, before any parameters, is application/json.
bool json_content_type(std::string_view content_type);

// Nothing when the request may go on. Only a chat request carries a body:
// any other POST, and any method but GET, HEAD and POST, is refused
// before its body would be read.
std::optional<Refusal> refuse_request(const RequestHead& head, const RelaySettings& settings);

}  // namespace lumra::relay
