#include "charts/chart_config.h"

#include <stdexcept>

#include "commands/chat/unicode_text.h"

namespace lumra::charts {
namespace {

constexpr int kMaxJsonDepth = 512;

struct TooDeep : std::runtime_error {
  TooDeep() : std::runtime_error("JSON nested deeper than 512 levels") {}
};

}  // namespace

mlx::ChatMessages chart_config_messages(const std::string& description) {
  return {{{"role", "system"},
           {"content",
            "You are a chart configuration generator. Return ONLY a single valid JSON object (no markdown fences, no "
            "commentary) matching this exact shape: "
            "{\"type\":\"bar|line|pie|scatter|area\",\"title\":string,\"data\":[{\"name\":string,\"value\":number}],"
            "\"xKey\":\"name\",\"yKey\":\"value\"}. Infer sensible labels and numeric values from the request. Use "
            "exactly the keys name/value for data points."}},
          {{"role", "user"}, {"content", description}}};
}

Result<std::string> chart_config_from_reply(std::string_view reply) {
  const std::string_view trimmed = chat::trim(reply);
  const std::size_t open = trimmed.find('{');
  const std::size_t close = trimmed.rfind('}');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return fail("Model did not return valid JSON");
  const std::string_view object = trimmed.substr(open, close - open + 1);
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(object, [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
      if ((event == nlohmann::json::parse_event_t::object_start ||
           event == nlohmann::json::parse_event_t::array_start) &&
          depth >= kMaxJsonDepth)
        throw TooDeep();
      return true;
    });
  } catch (const std::exception& e) {
    return fail("Invalid chart JSON: " + std::string(e.what()));
  }
  if (!value.is_object() || !value.contains("type") || !value.contains("data") || !value["data"].is_array())
    return fail("Chart config missing type or data");
  return std::string(object);
}

}  // namespace lumra::charts
