#pragma once
// The one process-wide logging facility (spdlog). Every module asks for its
// logger by module path ("lumra::state"); all of them share one sink and
// one filter. The filter comes from SPDLOG_LEVEL in spdlog's directive
// syntax ("debug", "info,lumra::mlx=trace").
#include <spdlog/spdlog.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace lumra::log {

using Level = spdlog::level::level_enum;

struct Filter {
  Level default_level = Level::info;
  // Module-path prefixes with their own level; the longest match wins.
  std::vector<std::pair<std::string, Level>> modules;

  Level level_for(std::string_view module) const;
};

// Parses a directive list; nothing when any directive is not understood.
std::optional<Filter> parse_filter(std::string_view text);

struct Options {
  bool colour = true;
  Filter filter;
};

// Colours on unless NO_COLOR is set and non-empty; the filter from
// SPDLOG_LEVEL, "info" when it is unset or does not parse.
Options options_from_env();

// Installs the process-wide logger writing to standard output (or to
// `sink` when given, for tests). Fails when one is installed already.
Status install(const Options& options, spdlog::sink_ptr sink = nullptr);

// Drops the installed facility so a test can install another one.
void reset_for_tests();

// The logger of one module, created on first use.
std::shared_ptr<spdlog::logger> get(std::string_view module);

// Children whose error output becomes log lines.
enum class Child { ModelServer, Relay };

// One line of a child's error output: "llama-server: {line}" at info for
// the model server, "sdar-server: {line}" at debug for the relay.
void child_line(Child child, std::string_view line);

}  // namespace lumra::log
