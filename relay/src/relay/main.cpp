// blockrelay: a local OpenAI-compatible chat-completions relay in front of
// the model server. Settings come from the environment (LUMRA_BACKEND_URL,
// LUMRA_RLY_PORT, LUMRA_RLY_HOST, LUMRA_BACKEND_TIMEOUT and the pacing
// variables); it serves until it is killed.
#include <csignal>
#include <cstdio>
#include <exception>

#include <httplib.h>

#include "relay/server.h"
#include "relay/session.h"
#include "relay/settings.h"

int main() {
  using namespace lumra::relay;
  std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the relay

  auto settings = read_settings(process_environment());
  if (!settings) {
    std::fprintf(stderr, "blockrelay: %s\n", settings.error().c_str());
    return 2;
  }
  try {
    RelaySession session(derive_session_seed());
    RelayContext context{*settings, session};
    std::fputs(startup_banner(*settings, session.id).c_str(), stdout);
    std::fflush(stdout);

    auto server = make_relay_server(context);
    if (auto served = serve(*server, *settings); !served) {
      std::fprintf(stderr, "blockrelay: %s\n", served.error().c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "blockrelay: %s\n", e.what());
    return 1;
  }
  return 0;
}
