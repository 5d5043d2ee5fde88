#include "commands/tools/data_analysis.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "commands/tools/number_format.h"
#include "content/cells.h"
#include "content/decimal.h"
#include "content/utf8_text.h"

namespace lumra::tools {
namespace {

// All alphabetic characters of the key, in order (any script, case kept).
std::string key_letters(std::string_view key) {
  std::string letters;
  for (std::size_t pos = 0; pos < key.size();) {
    const std::size_t start = pos;
    const char32_t cp = content::utf8_next(key, pos);
    if (u_isUAlphabetic(static_cast<UChar32>(cp))) letters.append(key.substr(start, pos - start));
  }
  return letters;
}

// Column order: ASCII letters by column number; anything else after them,
// by text.
bool column_before(const std::string& a, const std::string& b) {
  const auto ia = content::col_letter_to_index(a);
  const auto ib = content::col_letter_to_index(b);
  if (ia && ib) return *ia != *ib ? *ia < *ib : a < b;
  if (ia || ib) return ia.has_value();
  return a < b;
}

double sum_of(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum;
}

std::string summary_line(const NumberColumn& c) {
  const double sum = sum_of(c.values);
  const double n = static_cast<double>(c.values.size());
  const auto [lo, hi] = std::minmax_element(c.values.begin(), c.values.end());
  return "Column " + c.letters + ": count=" + std::to_string(c.values.size()) + ", sum=" + fixed_decimals(sum, 2) +
         ", avg=" + fixed_decimals(sum / n, 2) + ", min=" + fixed_decimals(*lo, 2) + ", max=" + fixed_decimals(*hi, 2) +
         "\n";
}

std::string trend_line(const NumberColumn& c) {
  const double first = c.values.front();
  const double diff = c.values.back() - first;
  const double pct = first == 0 ? 0.0 : diff / first * 100;
  const char* direction = diff > 0 ? "increasing" : diff < 0 ? "decreasing" : "flat";
  return "Column " + c.letters + ": " + direction + " (" + signed_fixed_decimals(diff, 2) + ", " +
         signed_fixed_decimals(pct, 1) + "%) over " + std::to_string(c.values.size()) + " data points\n";
}

std::string outliers_line(const NumberColumn& c) {
  const double n = static_cast<double>(c.values.size());
  const double mean = sum_of(c.values) / n;
  double squares = 0;
  for (double v : c.values) squares += (v - mean) * (v - mean);
  const double std_dev = std::sqrt(squares / n);
  std::string list;
  for (double v : c.values) {
    if (std::fabs(v - mean) > 2 * std_dev) list += (list.empty() ? "" : ", ") + shortest_decimal(v);
  }
  return "Column " + c.letters + ": mean=" + fixed_decimals(mean, 2) + ", std_dev=" + fixed_decimals(std_dev, 2) +
         ", outliers (>2σ): [" + list + "]\n";
}

std::string correlation_line(const NumberColumn& a, const NumberColumn& b) {
  const std::size_t n = std::min(a.values.size(), b.values.size());
  const std::string pair = a.letters + " vs " + b.letters + ": ";
  if (n < 2) return pair + "insufficient data\n";
  double mean_a = 0, mean_b = 0;
  for (std::size_t i = 0; i < n; ++i) {
    mean_a += a.values[i];
    mean_b += b.values[i];
  }
  mean_a /= static_cast<double>(n);
  mean_b /= static_cast<double>(n);
  double cross = 0, sq_a = 0, sq_b = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double da = a.values[i] - mean_a;
    const double db = b.values[i] - mean_b;
    cross += da * db;
    sq_a += da * da;
    sq_b += db * db;
  }
  const double product = sq_a * sq_b;
  const double r = product > 0 ? cross / std::sqrt(product) : 0.0;
  const double strength = std::fabs(r);
  const char* kind = strength > 0.7 ? "strong" : strength > 0.4 ? "moderate" : "weak";
  return pair + "r=" + fixed_decimals(r, 4) + " (" + kind + " " + (r > 0 ? "positive" : "negative") +
         " correlation, n=" + std::to_string(n) + ")\n";
}

}  // namespace

std::vector<NumberColumn> number_columns(const nlohmann::json& cells) {
  std::map<std::string, std::vector<double>> by_letters;
  if (cells.is_object()) {
    for (const auto& [key, cell] : cells.items()) {
      if (!cell.is_object()) continue;
      auto raw = cell.find("raw");
      if (raw == cell.end() || !raw->is_string()) continue;
      // "inf" and "nan" read as numbers but would make every figure of the
      // column meaningless, so they are left out like other non-numbers.
      auto number = content::parse_decimal(raw->get_ref<const std::string&>());
      if (number && std::isfinite(*number)) by_letters[key_letters(key)].push_back(*number);
    }
  }
  std::vector<NumberColumn> columns;
  for (auto& [letters, values] : by_letters) columns.push_back({letters, std::move(values)});
  std::stable_sort(columns.begin(), columns.end(),
                   [](const NumberColumn& a, const NumberColumn& b) { return column_before(a.letters, b.letters); });
  return columns;
}

std::string analysis_lines(const std::vector<NumberColumn>& all, std::string_view operation,
                           const std::vector<std::string>& only) {
  std::vector<const NumberColumn*> columns;
  for (const auto& c : all) {
    if (only.empty() || std::find(only.begin(), only.end(), c.letters) != only.end()) columns.push_back(&c);
  }
  std::string out;
  if (operation == "summary") {
    for (const auto* c : columns) out += summary_line(*c);
  } else if (operation == "trend") {
    for (const auto* c : columns) {
      if (c->values.size() >= 2) out += trend_line(*c);
    }
  } else if (operation == "outliers") {
    for (const auto* c : columns) out += outliers_line(*c);
  } else if (operation == "correlate") {
    if (columns.size() < 2) return "Need at least 2 numeric columns for correlation.\n";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      for (std::size_t j = i + 1; j < columns.size(); ++j) out += correlation_line(*columns[i], *columns[j]);
    }
  } else {
    out = "Supported operations: summary, correlate, trend, outliers\n";
  }
  return out;
}

}  // namespace lumra::tools
