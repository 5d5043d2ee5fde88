/*
 * Builds the messages that ask the model for a chart definition and takes the JSON object back out
 * of its free-form reply. The command handler sends the first and hands the answer to the second,
 * which parses the object only to check it.
 */
#include "charts/chart_config.h"

#include "common/bounded_json.h"
#include "common/text.h"

namespace lumra::charts {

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
  const std::string_view trimmed = text::trim(reply);
  // The outermost braces drop code fences and remarks around the object. A reply like "} {" has
  // both braces but the wrong way round, hence the close < open test.
  const std::size_t open = trimmed.find('{');
  const std::size_t close = trimmed.rfind('}');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return fail("Model did not return valid JSON");
  const std::string_view object = trimmed.substr(open, close - open + 1);
  auto parsed = common::parse_bounded(object);
  if (parsed.error == common::ParseError::kTooDeep)
    return fail("Invalid chart JSON: JSON " + common::describe_parse_error(parsed.error));
  if (!parsed) return fail("Invalid chart JSON: " + parsed.message);
  const nlohmann::json& value = parsed.value;
  // The order matters: contains comes before value["data"], because reading a missing key of a
  // const object is undefined.
  if (!value.is_object() || !value.contains("type") || !value.contains("data") || !value["data"].is_array())
    return fail("Chart config missing type or data");
  // Returns the model's own text, so key order and number spelling survive.
  return std::string(object);
}

}  // namespace lumra::charts
