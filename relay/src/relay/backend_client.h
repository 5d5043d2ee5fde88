#pragma once
// Outgoing requests to the model server (libcurl). Each call uses its own
// connection and closes it when done. `timeout_s` limits connecting and
// every wait for the next bytes, not the whole request, so a long answer
// that keeps arriving is never cut off.
#include <functional>
#include <string>
#include <string_view>

#include <expected>

#include "relay/result.h"
#include "relay/stream_format.h"

namespace lumra::relay {

// A request to the model server that failed: `text` tells the whole story
// (for the log and a plain-text answer), `client` what a streaming client
// is told: the model server's own status and message when it answered
// with an error, else 502 (not reached, broke off, answered nonsense) or
// 504 (went silent) with the relay's text.
struct UpstreamError {
  std::string text;
  StreamError client;
};
template <class T>
using Upstream = std::expected<T, UpstreamError>;

// A failure of the relay's own finding, `code` 502 or 504.
std::unexpected<UpstreamError> upstream_failure(std::string text, int code = 502);

// Posts a JSON body and answers the whole reply body. Fails on transport
// errors, time-outs and statuses outside 200-299.
Upstream<std::string> post_json(const std::string& url, const std::string& body, double timeout_s);

// Posts a JSON body and hands each received piece of the reply to
// `on_bytes` as it arrives. `on_bytes` answers false to stop reading (the
// relay's client hung up, or the stream said it is done); that is not a
// failure. Fails on transport errors, time-outs and statuses outside 200-299.
Upstream<void> post_streaming(const std::string& url, const std::string& body, double timeout_s,
                              const std::function<bool(std::string_view)>& on_bytes);

}  // namespace lumra::relay
