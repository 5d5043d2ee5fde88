#pragma once
// The two stream formats the relay handles: the model server's event lines
// it reads, and the relay's own chunks it writes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumra::relay {

inline constexpr const char* kRelayModelName = "lumra-rly-shielded";
inline constexpr std::string_view kDoneEvent = "data: [DONE]\n\n";

// A JSON string literal with every character outside printable ASCII written
// as a lower-case "\u" escape (surrogate pairs beyond the basic plane), as
// the relay's chunks carry it.
std::string ascii_json_string(std::string_view utf8);

// "data: {"choices": [{"delta": {"content": …}, "index": 0}], "model":
// "lumra-rly-shielded"}" and a blank line.
std::string relay_chunk(std::string_view fragment);

// What one line of the model server's stream means to the relay. An
// event may carry a fragment and its choice's finish reason at once.
struct StreamLine {
  enum Kind { kIgnore, kFragment, kDone } kind = kIgnore;
  std::string fragment;
  bool finished = false;  // the first choice has a finish reason
};
StreamLine classify_stream_line(std::string_view line);

// Cuts a byte stream into lines at "\n", "\r\n" or "\r"; a fragment split
// anywhere (inside an event or a UTF-8 character) is joined first.
class LineSplitter {
 public:
  // Calls `on_line` for every completed line; stops early and answers false
  // as soon as `on_line` does.
  bool feed(std::string_view bytes, const std::function<bool(std::string_view)>& on_line);
  // The last line when the stream ended without a line break.
  bool finish(const std::function<bool(std::string_view)>& on_line);

 private:
  std::string pending_;
  bool after_cr_ = false;
};

}  // namespace lumra::relay
