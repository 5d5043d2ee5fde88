/*
 * Turns the agent's text arguments into a chart, draws it and has the model compare the picture
 * with the numbers. generate_chart_tool runs the steps in order: parse, refuse a chart without
 * values, render to a PNG data URL, review, then build the one-line answer. The review can only
 * add a remark to that answer; a failed request to the model leaves it as it is.
 */
#include "charts/chart_tool.h"

#include "common/text.h"
#include "content/decimal.h"
#include "image_ops/base64.h"
#include "mlx/chat_client.h"
#include "mlx/env.h"

namespace lumra::charts {
namespace {

constexpr std::size_t kRemarkChars = 200;
constexpr std::chrono::seconds kReviewTimeout{60};

// An argument of another type counts as absent: {"title": 5} gives the default title "Chart"
// instead of an exception from get.
std::optional<std::string> text_arg(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Visits empty pieces too and leaves dropping them to the caller: "a," gives "a" and "", and an
// empty text gives one empty piece. The loop ends after the piece that has no comma behind it, so
// the last one is not lost.
template <class F>
void for_each_piece(std::string_view text, F&& visit) {
  std::size_t pos = 0;
  while (true) {
    const std::size_t comma = text.find(',', pos);
    visit(text::trim(text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos)));
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
}

}  // namespace

std::vector<std::string> split_labels(std::string_view text) {
  std::vector<std::string> out;
  for_each_piece(text, [&](std::string_view piece) {
    if (!piece.empty()) out.emplace_back(piece);
  });
  return out;
}

std::vector<double> split_values(std::string_view text) {
  std::vector<double> out;
  for_each_piece(text, [&](std::string_view piece) {
    // An empty optional means the piece is no number; testing the optional and not the value keeps
    // a plain 0.
    if (auto value = content::parse_decimal(piece)) out.push_back(*value);
  });
  return out;
}

ChartInput chart_from_args(const nlohmann::json& args) {
  ChartInput chart;
  chart.chart_type = text_arg(args, "chart_type").value_or("bar");
  chart.title = text_arg(args, "title").value_or("Chart");
  chart.labels = split_labels(text_arg(args, "labels").value_or(""));
  chart.values = split_values(text_arg(args, "values").value_or(""));
  chart.x_label = text_arg(args, "x_label").value_or("");
  chart.y_label = text_arg(args, "y_label").value_or("");
  return chart;
}

std::string expected_data_text(const ChartInput& chart) {
  std::string pairs;
  const std::size_t n = std::min(chart.labels.size(), chart.values.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) pairs += ", ";
    pairs += chart.labels[i] + ": " + content::display_decimal(chart.values[i]);
  }
  return "I expect this " + chart.chart_type + " chart '" + chart.title + "' to show: " + pairs +
         "\n\nVerify the chart rendered correctly. Confirm the axes, labels, and data points are accurate. "
         "If the chart looks wrong, say what's off.";
}

std::optional<std::string> review_remark(std::string_view reply) {
  std::string lower(reply);
  // Lowers ASCII letters only, byte by byte, which leaves multi-byte UTF-8 characters intact. The
  // copy serves the search alone; the remark is cut from the original reply.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Matches inside longer words as well, so "issues" and "errors" count. The first hit ends the
  // search, so there is at most one remark.
  for (std::string_view word : {"issue", "wrong", "incorrect", "error", "problem"})
    if (lower.find(word) != std::string::npos) return " \u2014 " + std::string(text::first_chars(reply, kRemarkChars));
  return std::nullopt;
}

std::optional<std::string> review_chart(const ChartInput& chart, const std::string& data_url) {
  const std::string base = mlx::env_text("LUMRA_LLAMA_URL").value_or(mlx::llama_server_url());
  const mlx::ChatMessages messages = {
      {{"role", "system"},
       {"content",
        "You are a chart reviewer. The user has provided expected data for a chart. Look at the rendered chart "
        "image and verify the data matches. Be brief."}},
      {{"role", "user"},
       {"content",
        nlohmann::json::array({{{"type", "image_url"}, {"image_url", {{"url", data_url}}}},
                               {{"type", "text"}, {"text", expected_data_text(chart)}}})}}};
  const mlx::HttpClient client{std::chrono::duration_cast<std::chrono::milliseconds>(kReviewTimeout), {}};
  auto reply = mlx::chat_completion_default(client, base, messages, 0.3f);
  // A model that is down or too slow gives no remark and no error, so the agent still gets its
  // chart line.
  if (!reply) return std::nullopt;
  return review_remark(*reply);
}

Result<std::string> generate_chart_tool(const nlohmann::json& args) {
  const ChartInput chart = chart_from_args(args);
  // Checked before drawing, so a chart without numbers costs neither a render nor a model request.
  if (chart.values.empty()) return fail("Error: no data values for chart '" + chart.title + "'");
  const std::string data_url = "data:image/png;base64," + image_ops::base64_encode(render_chart_png(chart));
  const std::string remark = review_chart(chart, data_url).value_or("");
  return "Chart '" + chart.title + "': " + chart.chart_type + " with " + std::to_string(chart.values.size()) +
         " data points" + remark;
}

}  // namespace lumra::charts
