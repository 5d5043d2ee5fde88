#pragma once
// Follows JSON string quoting byte by byte, for scans that count brackets in
// model output without parsing it: brackets inside strings do not count.
namespace lumra::chat {

class JsonQuoteTracker {
 public:
  // Takes the next byte; true when it stands outside every string and is
  // not the quote that opens one.
  bool outside(char c) {
    if (in_string_) {
      if (escaped_)
        escaped_ = false;
      else if (c == '\\')
        escaped_ = true;
      else if (c == '"')
        in_string_ = false;
      return false;
    }
    if (c == '"') {
      in_string_ = true;
      return false;
    }
    return true;
  }

 private:
  bool in_string_ = false;
  bool escaped_ = false;
};

}  // namespace lumra::chat
