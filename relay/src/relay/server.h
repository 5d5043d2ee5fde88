#pragma once
// The relay's HTTP server: its routes on cpp-httplib, one thread per
// connection so that a slow request never waits for another.
#include <memory>
#include <string>

#include "relay/generation.h"
#include "relay/result.h"

namespace httplib {
class Server;
}

namespace lumra::relay {

// Requests larger than this are refused with status 413 before they are read.
inline constexpr std::size_t kMaxRequestBytes = 64u << 20;

// Builds a server with the relay's routes; `context` must outlive it.
std::unique_ptr<httplib::Server> make_relay_server(const RelayContext& context);

// The start-up banner, one line per entry, ending in a line break.
std::string startup_banner(const RelaySettings& settings, const std::string& session_id);

// Binds `settings.host`:`settings.port`, then serves until the process ends.
Status serve(httplib::Server& server, const RelaySettings& settings);

}  // namespace lumra::relay
