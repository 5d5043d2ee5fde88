#pragma once
// What the relay does with a chat request: forward it to the model server,
// then either re-wrap its stream chunk by chunk or pace a walk over its
// whole reply. Free of the HTTP server so it can be driven directly.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "relay/backend_client.h"
#include "relay/block_walk.h"
#include "relay/result.h"
#include "relay/session.h"
#include "relay/settings.h"

namespace lumra::relay {

using Json = nlohmann::ordered_json;

// Everything a request needs; shared by all requests.
struct RelayContext {
  const RelaySettings& settings;
  RelaySession& session;
  Sleeper sleep = sleep_milliseconds;
};

struct Generation {
  std::string text;  // exactly as the model server wrote it
  Json usage;
  WalkMetadata metadata;
};

// JSON truthiness: false, null, 0, "", [] and {} are false.
bool is_truthy(const Json& value);

// The member, or `fallback` when it is absent (a null member stays null).
Json member_or(const Json& body, const char* name, Json fallback);

// Asks the model server without streaming, then runs the paced walk.
Upstream<Generation> generate_with_denoising(const RelayContext& context, const Json& messages,
                                           const Json& max_tokens, const Json& temperature);

// The relay's non-streamed answer (`created` in Unix seconds).
Json completion_answer(const Generation& generation, std::int64_t created);

// The answer of `/rly/proof`, from a sample run.
Json proof_answer(const Generation& generation, const std::string& session_id);

enum class StreamEnd { kCompleted, kClientGone };

// Forwards `body` with `stream` true and writes one relay chunk per text
// fragment as it arrives, then "data: [DONE]". `write` answers false once
// the client is gone; the relay then stops reading from the model server.
// On a failure, also one reported by the model server inside its stream,
// nothing more is read or written: the caller ends the client's stream
// with the error and without "[DONE]".
Upstream<StreamEnd> generate_stream(const RelayContext& context, Json body,
                                  const std::function<bool(std::string_view)>& write);

}  // namespace lumra::relay
