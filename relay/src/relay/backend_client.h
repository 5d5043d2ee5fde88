#pragma once
// Outgoing requests to the model server (libcurl). Each call uses its own
// connection and closes it when done. `timeout_s` limits connecting and
// every wait for the next bytes, not the whole request, so a long answer
// that keeps arriving is never cut off.
#include <functional>
#include <string>
#include <string_view>

#include "relay/result.h"

namespace lumra::relay {

// Posts a JSON body and answers the whole reply body. Fails on transport
// errors, time-outs and statuses outside 200-299.
Result<std::string> post_json(const std::string& url, const std::string& body, double timeout_s);

// Posts a JSON body and hands each received piece of the reply to
// `on_bytes` as it arrives. `on_bytes` answers false to stop reading (the
// relay's client hung up, or the stream said it is done); that is not a
// failure. Fails on transport errors, time-outs and statuses outside 200-299.
Status post_streaming(const std::string& url, const std::string& body, double timeout_s,
                      const std::function<bool(std::string_view)>& on_bytes);

}  // namespace lumra::relay
