#pragma once
// The description `parse_data` gives of delimited text: the header, the
// first ten rows and how many more there are. Fed piece by piece, so a
// file is read once in bounded memory and gives the same text as the
// whole of it at once.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace lumra::tools {

class DelimitedTextReader {
 public:
  // The bound for a file: a kept line (the header or one of the ten rows
  // shown, the only lines held) longer than this fails the read.
  static constexpr std::size_t kMaxFileLineBytes = 1 << 20;

  explicit DelimitedTextReader(std::size_t max_line_bytes = std::string::npos) : max_line_bytes_(max_line_bytes) {}

  // Feeds the next piece; false once the read has failed (see error()).
  bool feed(std::string_view piece);
  // Ends the input and answers the description; fails with error(), or
  // "Error: empty input" / "Error: no data found".
  Result<std::string> finish();

  // "Error: cannot read file: ..." for input that is no UTF-8 text or has a
  // line past the bound; empty while the input is good.
  const std::string& error() const { return error_; }

 private:
  void add_to_line(std::string_view bytes);
  void end_line();
  bool check_utf8(std::string_view piece);
  bool holding() const { return kept_.size() < kKept; }

  static constexpr std::size_t kKept = 11;

  std::size_t max_line_bytes_;
  std::string pending_;         // the line not yet ended by a line feed
  bool pending_started_ = false;  // some bytes of a line have come
  bool pending_blank_ = true;     // no character but white space seen yet
  bool any_line_ = false;
  bool delimiter_chosen_ = false;
  char delimiter_ = ',';
  std::vector<std::vector<std::string>> kept_;  // the header and the first ten rows
  std::size_t rows_ = 0;                        // every non-blank line
  unsigned char utf8_needed_ = 0;               // continuation bytes still owed
  unsigned char utf8_lead_ = 0;
  bool utf8_second_ = false;
  std::string error_;
};

// The description of a whole text at once.
Result<std::string> describe_delimited_text(std::string_view text);

}  // namespace lumra::tools
