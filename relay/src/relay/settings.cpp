/*
 * Turns environment variables into checked relay settings. `read_settings` starts from the
 * defaults in the structs and replaces only what the given lookup finds, so an unset variable
 * keeps its default. Numbers pass through the two parsers, which accept surrounding blanks but no
 * trailing text. The first bad value ends the reading with an error, and no partly filled settings
 * are returned.
 */
#include "relay/settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

#include "common/text.h"

namespace lumra::relay {
namespace {

Result<long> parse_integer(const std::string& raw) {
  std::string text(text::trim_ascii(raw));
  if (text.empty()) return fail("empty");
  // `strtol` sets errno on overflow but never clears it, so an old error would otherwise reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return fail("not an integer");
  return value;
}

Result<double> parse_decimal(const std::string& raw) {
  std::string text(text::trim_ascii(raw));
  if (text.empty()) return fail("empty");
  errno = 0;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // `strtod` also accepts "inf" and "nan", which the finite check refuses; 1e999 is caught as
  // ERANGE, and "5s" by the leftover "s".
  if (errno == ERANGE || *end != '\0' || !std::isfinite(value)) return fail("not a decimal");
  return value;
}

Status read_decimal(const EnvLookup& env, const char* name, double& into) {
  auto raw = env(name);
  // Unset leaves `into` as it was, while a variable set to an empty text is an error.
  if (!raw) return {};
  auto value = parse_decimal(*raw);
  if (!value) return fail(fmt::format("{} must be a decimal number, got \"{}\"", name, *raw));
  into = *value;
  return {};
}

}  // namespace

EnvLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

Result<RelaySettings> read_settings(const EnvLookup& env) {
  RelaySettings settings;
  if (auto url = env("LUMRA_BACKEND_URL")) {
    settings.backend_url = *url;
    // "http://host:port/" would otherwise be asked for "//v1/chat/completions".
    while (settings.backend_url.ends_with('/')) settings.backend_url.pop_back();
  }
  if (auto raw = env("LUMRA_RLY_PORT")) {
    auto port = parse_integer(*raw);
    if (!port) return fail(fmt::format("LUMRA_RLY_PORT must be an integer, got \"{}\"", *raw));
    // The range is checked while the value is still a long, so the cast to int cannot change it.
    // Port 0 is refused too.
    if (*port < 1 || *port > 65535)
      return fail(fmt::format("LUMRA_RLY_PORT must be a port from 1 to 65535, got {}", *port));
    settings.port = static_cast<int>(*port);
  }
  if (auto host = env("LUMRA_RLY_HOST")) settings.host = *host;

  if (auto ok = read_decimal(env, "LUMRA_BACKEND_TIMEOUT", settings.backend_timeout_s); !ok)
    return fail(ok.error());
  if (settings.backend_timeout_s <= 0)
    return fail(fmt::format("LUMRA_BACKEND_TIMEOUT must be above 0 seconds, got {}",
                            settings.backend_timeout_s));

  PacingSettings& pacing = settings.pacing;
  // Each name is paired with the address of its field, so the loop writes straight into
  // `settings`. These values need only be finite decimals; no range is checked here.
  for (auto [name, into] : {std::pair{"LUMRA_DENOISE_STEP_MS", &pacing.step_ms},
                            std::pair{"LUMRA_STEP_VARIANCE_MS", &pacing.step_variance_ms},
                            std::pair{"LUMRA_INTER_BLOCK_GAP_MS", &pacing.block_gap_ms},
                            std::pair{"LUMRA_PREFILL_OVERHEAD_MS", &pacing.prefill_ms}}) {
    if (auto ok = read_decimal(env, name, *into); !ok) return fail(ok.error());
  }
  return settings;
}

}  // namespace lumra::relay
