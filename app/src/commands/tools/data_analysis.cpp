/*
 * Turns spreadsheet cells into columns of numbers and writes lines of statistics about them. Cells
 * arrive in two ways: number_columns takes a parsed cells object, while number_columns_of_text
 * streams the stored JSON through FirstSheetCells, which keeps the first sheet's cells without
 * building the whole tree. Both hand a list in key order to columns_of, which groups values by the
 * letters of their keys. analysis_lines then selects columns and calls one line writer per column,
 * or per pair for correlations. The writers rely on columns_of to make no empty column and on
 * finite_number to let in only finite values.
 */
#include "commands/tools/data_analysis.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "commands/tools/number_format.h"
#include "common/text.h"
#include "content/cells.h"
#include "content/decimal.h"

namespace lumra::tools {
namespace {

// All alphabetic characters of the key, in order (any script, case kept).
std::string key_letters(std::string_view key) {
  // "AB12" gives "AB". An ill-formed byte decodes to U+FFFD, which is not alphabetic, and is
  // skipped like a digit.
  std::string letters;
  for (std::size_t pos = 0; pos < key.size();) {
    const text::DecodedChar c = text::decode_at(key, pos);
    if (u_isUAlphabetic(static_cast<UChar32>(c.code))) letters.append(key.substr(pos, c.size));
    pos += c.size;
  }
  return letters;
}

// Column order: ASCII letters by column number; anything else after them,
// by text.
bool column_before(const std::string& a, const std::string& b) {
  const auto ia = content::col_letter_to_index(a);
  const auto ib = content::col_letter_to_index(b);
  // Comparing numbers puts B before AA, where text order would do the opposite. Names with equal
  // numbers fall back to text, so the order stays definite.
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
  // Needs at least one value: both iterators are dereferenced, and the average divides by the
  // count.
  const auto [lo, hi] = std::minmax_element(c.values.begin(), c.values.end());
  return "Column " + c.letters + ": count=" + std::to_string(c.values.size()) + ", sum=" + fixed_decimals(sum, 2) +
         ", avg=" + fixed_decimals(sum / n, 2) + ", min=" + fixed_decimals(*lo, 2) + ", max=" + fixed_decimals(*hi, 2) +
         "\n";
}

// Only the first and last values count; those between affect nothing but the number of points.
// From 100 to 150 the difference is 50 and the change 50 percent.
std::string trend_line(const NumberColumn& c) {
  const double first = c.values.front();
  const double diff = c.values.back() - first;
  // A start of 0 has no percentage, so 0.0 stands in for a division by zero.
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
  // Population deviation, dividing by n and not n - 1. Nine values of 10 and one of 110 give mean
  // 20 and deviation 30, so the limit is 60 and 110, at distance 90, is listed.
  const double std_dev = std::sqrt(squares / n);
  std::string list;
  for (double v : c.values) {
    // The comparison is strict, so a column of equal values, whose deviation is 0, lists nothing.
    if (std::fabs(v - mean) > 2 * std_dev) list += (list.empty() ? "" : ", ") + shortest_decimal(v);
  }
  return "Column " + c.letters + ": mean=" + fixed_decimals(mean, 2) + ", std_dev=" + fixed_decimals(std_dev, 2) +
         ", outliers (>2σ): [" + list + "]\n";
}

// Pearson's coefficient over the first n values of both columns, n being the shorter length; the
// means leave out the surplus too. For 1, 2, 3 against 2, 4, 6, cross is 4 and the squares are 2
// and 8, so r = 4 / sqrt(16) = 1.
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
  // The product is 0 when a column does not vary; r is then set to 0 instead of dividing by zero.
  const double r = product > 0 ? cross / std::sqrt(product) : 0.0;
  const double strength = std::fabs(r);
  // The limits are exclusive: exactly 0.7 is moderate and exactly 0.4 is weak.
  const char* kind = strength > 0.7 ? "strong" : strength > 0.4 ? "moderate" : "weak";
  return pair + "r=" + fixed_decimals(r, 4) + " (" + kind + " " + (r > 0 ? "positive" : "negative") +
         " correlation, n=" + std::to_string(n) + ")\n";
}

}  // namespace

namespace {

// One cell in key order: its key and the finite number its `raw` text reads
// as, if any.
struct CellNumber {
  std::string key;
  // Cells without a number are recorded too, so that a later duplicate of a key can cancel an
  // earlier number.
  std::optional<double> value;
};

std::optional<double> finite_number(std::string_view raw) {
  // "inf" and "nan" read as numbers but would make every figure of the
  // column meaningless, so they are left out like other non-numbers.
  auto number = content::parse_decimal(raw);
  if (number && std::isfinite(*number)) return number;
  return std::nullopt;
}

std::vector<NumberColumn> columns_of(const std::vector<CellNumber>& cells) {
  std::map<std::string, std::vector<double>> by_letters;
  for (const auto& cell : cells) {
    // The map entry is made only when there is a number to add, which is why no column is empty.
    // Values keep the order of `cells`.
    if (cell.value) by_letters[key_letters(cell.key)].push_back(*cell.value);
  }
  std::vector<NumberColumn> columns;
  for (auto& [letters, values] : by_letters) columns.push_back({letters, std::move(values)});
  // The map is ordered by text, with AA before B, so the columns are sorted again into sheet
  // order.
  std::stable_sort(columns.begin(), columns.end(),
                   [](const NumberColumn& a, const NumberColumn& b) { return column_before(a.letters, b.letters); });
  return columns;
}

using Json = nlohmann::json;

// Follows the parse to root.sheets[0].cells and notes each cell's `raw`.
// A repeated key counts as the JSON reader's object does: the last one.
class FirstSheetCells : public Json::json_sax_t {
 public:
  // Call once, after the parse, because the cells are moved out. An empty list means that the
  // cells object had no entries; nullopt means that there was no such object in the first sheet,
  // or that the root was not an object.
  std::optional<std::vector<CellNumber>> result() {
    if (!root_object_ || !cells_ok_) return std::nullopt;
    // Key order, the last of equal keys winning: a stable sort keeps the
    // order of arrival among equals.
    std::stable_sort(cells_.begin(), cells_.end(), [](const CellNumber& a, const CellNumber& b) { return a.key < b.key; });
    std::vector<CellNumber> out;
    out.reserve(cells_.size());
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      // Skips an entry while the next has the same key. With A1 = "5" followed by A1 = "x", the
      // second is kept and A1 has no number. Only entries already passed are moved from, so the
      // comparison reads intact keys.
      if (i + 1 < cells_.size() && cells_[i + 1].key == cells_[i].key) continue;
      out.push_back(std::move(cells_[i]));
    }
    return out;
  }

  bool null() override { return scalar(nullptr); }
  bool boolean(bool) override { return scalar(nullptr); }
  bool number_integer(number_integer_t) override { return scalar(nullptr); }
  bool number_unsigned(number_unsigned_t) override { return scalar(nullptr); }
  bool number_float(number_float_t, const string_t&) override { return scalar(nullptr); }
  bool binary(binary_t&) override { return scalar(nullptr); }
  // Only strings pass their text on. A `raw` written as a JSON number therefore counts as no
  // number, matching the is_string test in number_columns.
  bool string(string_t& text) override { return scalar(&text); }

  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& text) override {
    // Notes in next_ what the coming value will be; slot() reads it when the value arrives. The
    // stack cannot be empty here, since a key occurs only inside an object that open() has pushed.
    switch (stack_.back()) {
      case Frame::Root: next_ = text == "sheets" ? Slot::Sheets : Slot::Ignored; break;
      case Frame::FirstSheet: next_ = text == "cells" ? Slot::Cells : Slot::Ignored; break;
      case Frame::Cells: next_ = Slot::Cell; cell_key_ = text; break;
      case Frame::Cell: next_ = text == "raw" ? Slot::Raw : Slot::Ignored; break;
      default: next_ = Slot::Ignored; break;
    }
    return true;
  }

  // Returning false ends the parse, and clearing root_object_ makes result() give nullopt as well.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    root_object_ = false;
    return false;
  }

 private:
  // A Frame is a container the parser is inside, one stack entry per nesting level; a Slot is the
  // role of a single value. Skip marks containers whose content does not matter.
  enum class Frame { Root, Sheets, FirstSheet, Cells, Cell, Skip };
  enum class Slot { Top, Sheets, FirstSheet, Cells, Cell, Raw, Ignored };

  // What the value about to arrive is.
  Slot slot() {
    if (stack_.empty()) return Slot::Top;
    switch (stack_.back()) {
      // Reading the slot also counts the array element, so scalar() and open() must call slot()
      // exactly once per value. A first element that is not an object still uses up index 0, and
      // no later sheet takes its place.
      case Frame::Sheets: return sheet_index_++ == 0 ? Slot::FirstSheet : Slot::Ignored;
      case Frame::Skip: return Slot::Ignored;
      default: return next_;
    }
  }

  // A value that is not an object or array.
  bool scalar(const string_t* text) {
    switch (slot()) {
      case Slot::Sheets: cells_ok_ = false; cells_.clear(); break;  // not an array: no sheets
      case Slot::Cells: cells_ok_ = false; cells_.clear(); break;   // not an object: no cells
      // Recorded without a number so that it overrides an earlier cell of the same key.
      case Slot::Cell: cells_.push_back({cell_key_, std::nullopt}); break;
      case Slot::Raw: raw_ = text ? finite_number(*text) : std::nullopt; break;
      default: break;
    }
    return true;
  }

  // Chooses the frame for the new container from its slot; whatever is not on the path to a cell's
  // `raw` stays Skip.
  bool open(bool object) {
    Frame frame = Frame::Skip;
    switch (slot()) {
      case Slot::Top:
        root_object_ = object;
        if (object) frame = Frame::Root;
        break;
      case Slot::Sheets:
        // A repeated "sheets" key starts over: cells from the earlier value are dropped, and the
        // index returns to 0 so that the new array's first element counts.
        cells_ok_ = false;
        cells_.clear();
        sheet_index_ = 0;
        if (!object) frame = Frame::Sheets;
        break;
      case Slot::FirstSheet:
        if (object) frame = Frame::FirstSheet;
        break;
      case Slot::Cells:
        // An array here is refused like a scalar, and earlier cells go either way, as the last
        // "cells" key decides.
        cells_ok_ = object;
        cells_.clear();
        if (object) frame = Frame::Cells;
        break;
      case Slot::Cell:
        if (object) {
          frame = Frame::Cell;
          // Without this, a cell lacking `raw` would inherit the number of the cell before it.
          raw_.reset();
        } else {
          cells_.push_back({cell_key_, std::nullopt});
        }
        break;
      case Slot::Raw:
        raw_.reset();
        break;
      default:
        break;
    }
    // Skip frames are pushed as well, so that each close pops the entry of its own container.
    stack_.push_back(frame);
    return true;
  }

  // A cell is added only when its object ends, because a second `raw` inside it may still replace
  // the first.
  bool close() {
    // Keys inside a cell never reach cell_key_: only the cells object sets it.
    if (stack_.back() == Frame::Cell) cells_.push_back({cell_key_, raw_});
    stack_.pop_back();
    return true;
  }

  std::vector<Frame> stack_;
  Slot next_ = Slot::Ignored;
  std::size_t sheet_index_ = 0;
  bool root_object_ = false;
  bool cells_ok_ = false;
  std::string cell_key_;
  std::optional<double> raw_;
  std::vector<CellNumber> cells_;
};

}  // namespace

std::vector<NumberColumn> number_columns(const nlohmann::json& cells) {
  std::vector<CellNumber> numbers;
  // Anything but an object yields no columns instead of an error.
  if (cells.is_object()) {
    for (const auto& [key, cell] : cells.items()) {
      CellNumber n{key, std::nullopt};
      if (cell.is_object()) {
        auto raw = cell.find("raw");
        if (raw != cell.end() && raw->is_string()) n.value = finite_number(raw->get_ref<const std::string&>());
      }
      numbers.push_back(std::move(n));
    }
  }
  return columns_of(numbers);
}

std::optional<std::vector<NumberColumn>> number_columns_of_text(std::string_view workbook_text) {
  FirstSheetCells reader;
  // Fails on malformed JSON and also on extra text after the document.
  if (!Json::sax_parse(workbook_text, &reader)) return std::nullopt;
  auto cells = reader.result();
  // nullopt tells the caller that the text held no usable cells object; an empty list means that
  // there were cells but no numbers.
  if (!cells) return std::nullopt;
  return columns_of(*cells);
}

// An empty `only` selects all columns. Otherwise the letters must match exactly, unknown names are
// passed over silently, and the output follows the order of `all`, not that of `only`.
std::string analysis_lines(const std::vector<NumberColumn>& all, std::string_view operation,
                           const std::vector<std::string>& only) {
  // Pointers into `all` avoid copying the values, and hold because `all` outlives the call.
  std::vector<const NumberColumn*> columns;
  for (const auto& c : all) {
    if (only.empty() || std::find(only.begin(), only.end(), c.letters) != only.end()) columns.push_back(&c);
  }
  std::string out;
  if (operation == "summary") {
    for (const auto* c : columns) out += summary_line(*c);
  } else if (operation == "trend") {
    for (const auto* c : columns) {
      // One value shows no trend, so such columns get no line.
      if (c->values.size() >= 2) out += trend_line(*c);
    }
  } else if (operation == "outliers") {
    for (const auto* c : columns) out += outliers_line(*c);
  } else if (operation == "correlate") {
    // Counts after the filter, so naming a single column in `only` ends here as well.
    if (columns.size() < 2) return "Need at least 2 numeric columns for correlation.\n";
    // Starting j after i gives each pair once and no column against itself: A, B, C yield A-B, A-C
    // and B-C.
    for (std::size_t i = 0; i < columns.size(); ++i) {
      for (std::size_t j = i + 1; j < columns.size(); ++j) out += correlation_line(*columns[i], *columns[j]);
    }
  } else {
    out = "Supported operations: summary, correlate, trend, outliers\n";
  }
  return out;
}

}  // namespace lumra::tools
