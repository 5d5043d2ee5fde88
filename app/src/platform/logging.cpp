/*
 * Keeps one registry of loggers behind a mutex, where every logger made here takes its sink,
 * pattern and level from the registry's current state. The filter is built from the environment's
 * directive text, and a module's level is worked out from it when its logger is made or when the
 * facility is installed. Modules may ask for loggers before installation: those start on a plain
 * standard output sink and are moved over later. Resetting empties the registry, so that
 * installation can succeed again.
 */
#include "platform/logging.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

namespace lumra::log {
namespace {

// Time stamp in UTC, level, module path, message; no thread or source info.
constexpr const char* kPattern = "%Y-%m-%dT%H:%M:%S.%fZ %^%l%$ %n: %v";

// The mutex guards all the other fields. The map's transparent comparison lets get() search by
// string_view without building a string.
struct Registry {
  std::mutex mutex;
  bool installed = false;
  Filter filter;
  spdlog::sink_ptr sink;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Registry& registry() {
  static Registry* r = new Registry();  // lives for the whole process, also during exit
  return *r;
}

// Only the input is folded to lower case, so the names in the table must be written in lower case.
// "WARN" and "Warning" both give warn; an unknown or empty name gives nothing.
std::optional<Level> parse_level(std::string_view name) {
  static const std::pair<std::string_view, Level> names[] = {
      {"trace", Level::trace}, {"debug", Level::debug}, {"info", Level::info},
      {"warn", Level::warn},   {"warning", Level::warn}, {"error", Level::err},
      {"err", Level::err},     {"critical", Level::critical}, {"off", Level::off}};
  for (const auto& [text, level] : names) {
    if (name.size() != text.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(name[i])) != text[i]) same = false;
    if (same) return level;
  }
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

spdlog::sink_ptr default_sink(bool colour) {
  auto sink = std::make_shared<spdlog::sinks::ansicolor_stdout_sink_mt>(
      colour ? spdlog::color_mode::always : spdlog::color_mode::never);
  return sink;
}

// The caller holds r.mutex. Before installation the first call creates an uncoloured sink and
// leaves it in the registry, so that later loggers share it.
std::shared_ptr<spdlog::logger> make_logger(Registry& r, std::string_view module) {
  if (!r.sink) r.sink = default_sink(false);
  auto logger = std::make_shared<spdlog::logger>(std::string(module), r.sink);
  logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(kPattern, spdlog::pattern_time_type::utc));
  logger->set_level(r.filter.level_for(module));
  // Trace is the lowest level, so each record is flushed as it is written.
  logger->flush_on(Level::trace);
  return logger;
}

}  // namespace

Level Filter::level_for(std::string_view module) const {
  Level level = default_level;
  size_t best = 0;
  for (const auto& [prefix, l] : modules) {
    // A prefix matches only whole path segments: "lumra::mlx" covers itself and
    // "lumra::mlx::llama" but not "lumra::mlxtra". The first comparison must stay first, because
    // substr throws when its start lies past the end of a shorter module name.
    bool matches = module.substr(0, prefix.size()) == prefix &&
                   (module.size() == prefix.size() || module.substr(prefix.size(), 2) == "::");
    // With >= rather than >, the later of two directives for the same prefix wins.
    if (matches && prefix.size() >= best) {
      best = prefix.size();
      level = l;
    }
  }
  return level;
}

// Splits at commas: "info,lumra::mlx=trace" sets the default level to info and adds one module
// entry. Empty parts are skipped, a later bare level replaces an earlier one, and text with no
// directive at all gives nothing.
std::optional<Filter> parse_filter(std::string_view text) {
  Filter filter;
  bool any = false;
  size_t at = 0;
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    std::string_view part = trim(text.substr(at, comma == std::string_view::npos ? text.npos : comma - at));
    // After the last part this steps one past the end, which is what stops the loop, since at ==
    // size still runs once for a trailing comma.
    at = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    if (part.empty()) continue;
    size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      auto level = parse_level(part);
      if (!level) return std::nullopt;
      filter.default_level = *level;
    } else {
      std::string_view module = trim(part.substr(0, eq));
      auto level = parse_level(trim(part.substr(eq + 1)));
      if (module.empty() || !level) return std::nullopt;
      filter.modules.emplace_back(std::string(module), *level);
    }
    any = true;
  }
  if (!any) return std::nullopt;
  return filter;
}

Options options_from_env() {
  Options options;
  const char* no_colour = std::getenv("NO_COLOR");
  options.colour = !(no_colour && *no_colour);
  if (const char* directives = std::getenv("SPDLOG_LEVEL")) {
    if (auto filter = parse_filter(directives)) options.filter = *filter;
  }
  return options;
}

Status install(const Options& options, spdlog::sink_ptr sink) {
  Registry& r = registry();
  // Held to the end of the function. The mutex is not recursive, so the code below must call
  // make_logger and not get().
  std::lock_guard lock(r.mutex);
  if (r.installed) return fail("Unable to install global subscriber");
  r.installed = true;
  r.filter = options.filter;
  // Filter and sink have to be in place before the loops and make_logger below read them.
  r.sink = sink ? sink : default_sink(options.colour);
  // Loggers handed out before the facility was installed move to it.
  for (auto& [name, logger] : r.loggers) {
    // The logger object is changed in place because callers hold shared pointers to it and would
    // not notice a replacement.
    logger->sinks().clear();
    logger->sinks().push_back(r.sink);
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(kPattern, spdlog::pattern_time_type::utc));
    logger->set_level(r.filter.level_for(name));
  }
  // Loggers that libraries registered with spdlog itself move over too.
  spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& logger) {
    logger->sinks().clear();
    logger->sinks().push_back(r.sink);
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(kPattern, spdlog::pattern_time_type::utc));
    logger->set_level(r.filter.level_for(logger->name()));
  });
  // Records written through spdlog's plain interface pass the same filter;
  // libraries that clone the default logger later share its sink.
  auto fallback = make_logger(r, "log");
  spdlog::set_default_logger(fallback);
  return {};
}

void reset_for_tests() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.installed = false;
  r.filter = Filter{};
  r.sink = nullptr;
  // Loggers that callers still hold are cut off here: a later install does not reach them.
  r.loggers.clear();
  // Clones of the default logger that libraries registered would keep the
  // old sink (a test's stream) alive past its owner.
  spdlog::drop_all();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("log", default_sink(false)));
}

std::shared_ptr<spdlog::logger> get(std::string_view module) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.loggers.find(module);
  if (it != r.loggers.end()) return it->second;
  auto logger = make_logger(r, module);
  r.loggers.emplace(std::string(module), logger);
  return logger;
}

// Both names sit under "lumra::mlx", so the directive "lumra::mlx=debug" shows both children,
// while the default info filter hides the relay's lines.
void child_line(Child child, std::string_view line) {
  if (child == Child::ModelServer) {
    get("lumra::mlx::llama")->info("llama-server: {}", line);
  } else {
    get("lumra::mlx::relay")->debug("sdar-server: {}", line);
  }
}

}  // namespace lumra::log
