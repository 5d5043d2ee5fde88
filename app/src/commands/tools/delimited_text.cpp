/*
 * Turns delimited text into a short description, taking the input in pieces that may be cut at any
 * byte. `feed` checks a piece as UTF-8 and cuts it at line feeds; `add_to_line` gathers the bytes
 * in `pending_` and `end_line` makes a row of them. The first eleven non-blank lines are kept as
 * fields, later ones only counted. `finish` must follow the last `feed`, since it closes an
 * unended line and builds the text. `error_` stops both: once set, `feed` takes nothing more and
 * `finish` fails with it.
 */
#include "commands/tools/delimited_text.h"

#include "common/text.h"

namespace lumra::tools {
namespace {

constexpr std::size_t kRowsShown = 10;
constexpr std::size_t kHeaderWidth = 12;

// The order of the tests decides, not how often a character occurs: "a,b;c" is split at ";" into
// "a,b" and "c".
char delimiter_of(std::string_view first_line) {
  if (first_line.find('\t') != std::string_view::npos) return '\t';
  if (first_line.find(';') != std::string_view::npos) return ';';
  if (first_line.find('|') != std::string_view::npos) return '|';
  return ',';
}

// No quoting rule: a delimiter inside quotes still splits.
std::vector<std::string> split_fields(std::string_view line, char delimiter) {
  // Each delimiter ends a field, so "a,,b" gives three with an empty one between, and an empty
  // line gives one. Quotes come off after the trim, so blanks inside them stay.
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = line.find(delimiter, start);
    std::string_view field = text::trim(line.substr(start, at == std::string_view::npos ? line.npos : at - start));
    while (!field.empty() && field.front() == '"') field.remove_prefix(1);
    while (!field.empty() && field.back() == '"') field.remove_suffix(1);
    fields.emplace_back(field);
    if (at == std::string_view::npos) return fields;
    start = at + 1;
  }
}

std::string padded(const std::string& header) {
  const std::size_t chars = text::char_count(header);
  return chars >= kHeaderWidth ? header : header + std::string(kHeaderWidth - chars, ' ');
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(separator) : "") + parts[i];
  return out;
}

}  // namespace

bool DelimitedTextReader::check_utf8(std::string_view piece) {
  // Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
  for (unsigned char b : piece) {
    // The state lives in members, so a character may be cut between pieces: E2 82 AC sets two
    // bytes owed, then one, then none.
    if (utf8_needed_ > 0) {
      unsigned char lo = 0x80, hi = 0xBF;
      if (utf8_second_) {
        if (utf8_lead_ == 0xE0) lo = 0xA0;
        else if (utf8_lead_ == 0xED) hi = 0x9F;
        else if (utf8_lead_ == 0xF0) lo = 0x90;
        else if (utf8_lead_ == 0xF4) hi = 0x8F;
      }
      if (b < lo || b > hi) return false;
      utf8_second_ = false;
      --utf8_needed_;
    } else if (b >= 0x80) {
      if (b >= 0xC2 && b <= 0xDF) utf8_needed_ = 1;
      else if (b >= 0xE0 && b <= 0xEF) utf8_needed_ = 2;
      else if (b >= 0xF0 && b <= 0xF4) utf8_needed_ = 3;
      else return false;
      utf8_lead_ = b;
      utf8_second_ = true;
    }
  }
  return true;
}

void DelimitedTextReader::add_to_line(std::string_view bytes) {
  if (bytes.empty()) return;
  pending_started_ = true;
  if (holding()) {
    pending_.append(bytes);
    // A line of exactly the bound passes, and a carriage return before the line feed counts
    // towards it.
    if (pending_.size() > max_line_bytes_) error_ = "Error: cannot read file: a line is longer than 1 MiB";
    return;
  }
  // Past the rows shown a line only counts: it is enough to know whether
  // it holds anything but white space, keeping at most a cut character.
  if (!pending_blank_) return;
  pending_.append(bytes);
  const std::size_t whole = pending_.size() - text::incomplete_utf8_tail(pending_);
  if (!text::trim(std::string_view(pending_).substr(0, whole)).empty()) {
    pending_blank_ = false;
    pending_.clear();
  } else {
    pending_.erase(0, whole);
  }
}

void DelimitedTextReader::end_line() {
  std::string_view line = pending_;
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (!delimiter_chosen_) {
    delimiter_ = delimiter_of(line);
    delimiter_chosen_ = true;
  }
  // `kept_` grows only here, after the test, so the line that takes the eleventh place was itself
  // gathered in full.
  if (holding()) {
    if (!text::trim(line).empty()) {
      kept_.push_back(split_fields(line, delimiter_));
      ++rows_;
    }
  } else if (!pending_blank_ || !text::trim(line).empty()) {
    ++rows_;
  }
  any_line_ = true;
  pending_.clear();
  pending_started_ = false;
  pending_blank_ = true;
}

bool DelimitedTextReader::feed(std::string_view piece) {
  if (!error_.empty()) return false;
  if (!check_utf8(piece)) {
    error_ = "Error: cannot read file: stream did not contain valid UTF-8";
    return false;
  }
  while (!piece.empty() && error_.empty()) {
    const std::size_t nl = piece.find('\n');
    add_to_line(piece.substr(0, nl));
    if (nl == std::string_view::npos) break;
    if (error_.empty()) end_line();
    piece.remove_prefix(nl + 1);
  }
  return error_.empty();
}

Result<std::string> DelimitedTextReader::finish() {
  if (error_.empty() && utf8_needed_ > 0) error_ = "Error: cannot read file: stream did not contain valid UTF-8";
  if (!error_.empty()) return fail(error_);
  if (pending_started_) end_line();  // a last line without a line feed
  // No bytes at all give "empty input"; a lone line feed has set `any_line_` but kept nothing, and
  // gives "no data found".
  if (!any_line_) return fail("Error: empty input");
  if (kept_.empty()) return fail("Error: no data found");

  const auto& header = kept_.front();
  // Something is kept here, so `rows_` is at least 1 and cannot wrap. With 14 non-blank lines this
  // is 13: ten rows are shown and the last line says 3 more.
  const std::size_t data_rows = rows_ - 1;
  std::string out = "Parsed " + std::to_string(data_rows) + " rows with " + std::to_string(header.size()) +
                    " columns:\nHeaders: " + joined(header, ", ") + "\n\n";
  for (std::size_t r = 1; r < kept_.size(); ++r) {
    std::vector<std::string> pairs;
    // The shorter of header and row sets the pairs: surplus fields are left out, missing ones get
    // no entry.
    for (std::size_t c = 0; c < header.size() && c < kept_[r].size(); ++c) {
      pairs.push_back(padded(header[c]) + ": " + kept_[r][c]);
    }
    out += "  " + joined(pairs, " | ") + "\n";
  }
  if (data_rows > kRowsShown) out += "\n  ... and " + std::to_string(data_rows - kRowsShown) + " more rows\n";
  return out;
}

Result<std::string> describe_delimited_text(std::string_view text) {
  DelimitedTextReader reader;
  reader.feed(text);
  return reader.finish();
}

}  // namespace lumra::tools
