#pragma once
// Settings of the relay, read once at start from the environment.
#include <functional>
#include <optional>
#include <string>

#include "relay/result.h"

namespace lumra::relay {

// Pauses of the paced block reveal, in milliseconds.
struct PacingSettings {
  double step_ms = 0.1;           // LUMRA_DENOISE_STEP_MS: target of one step
  double step_variance_ms = 0.1;  // LUMRA_STEP_VARIANCE_MS: its standard deviation
  double block_gap_ms = 0.1;      // LUMRA_INTER_BLOCK_GAP_MS: mean pause after a block
  double prefill_ms = 1.0;        // LUMRA_PREFILL_OVERHEAD_MS: mean pause before the first block
};

struct RelaySettings {
  std::string backend_url = "http://localhost:8090";  // without a trailing "/"
  int port = 8765;
  std::string host = "127.0.0.1";
  double backend_timeout_s = 300.0;
  PacingSettings pacing;
};

// Looks up one environment variable; empty optional when unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

EnvLookup process_environment();

// Fails with a text naming the variable when a value does not parse.
Result<RelaySettings> read_settings(const EnvLookup& env);

}  // namespace lumra::relay
