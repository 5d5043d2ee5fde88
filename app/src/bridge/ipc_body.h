#pragma once
// The body of POST /ipc/<command> as the dispatcher's payload: raw bytes
// when sent as application/octet-stream, else the JSON argument object
// (an empty body is {}). JSON nested deeper than 512 levels is refused
// before any of it is built.
#include <string>
#include <string_view>

#include "dispatch/args.h"
#include "common/result.h"

namespace lumra::bridge {

// "invalid JSON body: not valid JSON" or "invalid JSON body: nested deeper
// than 512 levels" on failure.
Result<dispatch::Payload> read_ipc_payload(std::string_view content_type, std::string body);

}  // namespace lumra::bridge
