#pragma once
// The two stream formats the relay handles: the model server's event lines
// it reads, and the relay's own chunks it writes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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

// A failure as OpenAI-style clients read it from a stream: "data:
// {"error": {"message": …, "type": …, "code": …}}" and a blank line, the
// code being the HTTP status that stands for it.
struct StreamError {
  int code = 502;
  std::string type = "server_error";
  std::string message;
};
std::string relay_error_event(const StreamError& error);

// What one line of the model server's stream means to the relay. An
// event may carry a fragment and its choice's finish reason at once; an
// event with an "error" member is the model server's own failure.
struct StreamLine {
  enum Kind { kIgnore, kFragment, kDone, kError } kind = kIgnore;
  std::string fragment;
  bool finished = false;  // the first choice has a finish reason
  StreamError error;      // kError
};

// The model server's own account of a failure in a JSON error body or
// event ({"error": {"message", "type", "code"}} or {"error": "text"});
// `code` is used when it names none. None when `value` holds no error.
// The message is bounded as below.
std::optional<StreamError> upstream_error(const nlohmann::json& value, int code);

// The longest error message passed on, in characters; longer ones are cut
// and end in "…".
inline constexpr std::size_t kMaxErrorMessageChars = 300;
// `text` trimmed (invalid UTF-8 replaced) and cut to that length.
std::string bounded_error_message(std::string_view text);

// An "error:" line, as older llama.cpp servers end a failed stream with
// one (the error object after the prefix, or a text); none for any other
// line.
std::optional<StreamError> stream_error_line(std::string_view line);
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
