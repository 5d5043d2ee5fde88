#pragma once
// The agent's `generate_chart`: the chart drawn from the model's comma
// lists, shown to the local model with the numbers it should show, and one
// line back to the agent (with the reviewer's remark when it saw a problem).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/render_chart.h"
#include "common/result.h"

namespace lumra::charts {

// "a, ,b" -> {"a", "b"}: split at ",", trimmed, empty pieces dropped.
std::vector<std::string> split_labels(std::string_view text);
// "1, x, 3" -> {1, 3}: pieces that are not decimal numbers are dropped.
std::vector<double> split_values(std::string_view text);

// The chart the tool draws from its arguments (texts only; others absent).
ChartInput chart_from_args(const nlohmann::json& args);

// What the reviewer is told to expect, pairs "label: value" of the first
// min(labels, values) positions.
std::string expected_data_text(const ChartInput& chart);

// " — {first 200 characters}" when the reply mentions a problem, else none.
std::optional<std::string> review_remark(std::string_view reply);

// The model's look at the picture; none when it cannot be asked or sees
// nothing wrong. The model server is LUMRA_LLAMA_URL, else the local one.
std::optional<std::string> review_chart(const ChartInput& chart, const std::string& data_url);

// "Chart '{title}': {type} with {n} data points" and the reviewer's remark;
// fails with "Error: no data values for chart '{title}'" when no value is a
// number.
Result<std::string> generate_chart_tool(const nlohmann::json& args);

}  // namespace lumra::charts
