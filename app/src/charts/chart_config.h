#pragma once
// `generate_chart_config`: the local model writes a chart definition
// ({"type", "title", "data": [{"name", "value"}], "xKey", "yKey"}) for a
// free-text request; the object is cut out of its reply as written.
#include <string>
#include <string_view>

#include "mlx/chat_client.h"
#include "common/result.h"

namespace lumra::charts {

mlx::ChatMessages chart_config_messages(const std::string& description);

// The text from the reply's first "{" to its last "}", unchanged, once it
// reads as a JSON object with a "type" and a "data" list.
Result<std::string> chart_config_from_reply(std::string_view reply);

}  // namespace lumra::charts
