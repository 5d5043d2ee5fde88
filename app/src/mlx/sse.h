#pragma once
// Readers of the model server's server-sent events and the splitter that
// cuts a byte stream into events.
#include <optional>
#include <string>
#include <string_view>

namespace lumra::mlx {

// The first non-empty "/choices/0/delta/content" of the event's data lines;
// a "[DONE]" payload ends the scan with none.
std::optional<std::string> parse_sse_delta(std::string_view event);

// The first string at "/choices/0/finish_reason" (empty included); empty
// and "[DONE]" payloads are skipped.
std::optional<std::string> sse_finish_reason(std::string_view event);

// A failure the server reports inside its stream, as OpenAI-style servers
// and the relay write it: {"error": {"message": …, "code": …}} (or
// {"error": "text"}). `code` is the HTTP status it names, zero for none.
struct SseError {
  long code = 0;
  std::string message;
};

// Both readings of one event from a single pass, each with its own rule
// (the same results as the two functions above; each JSON line is parsed
// once), and the first error the event reports.
struct SseReading {
  std::optional<std::string> delta;
  std::optional<std::string> finish_reason;
  std::optional<SseError> error;
};
SseReading read_sse_event(std::string_view event);

// Collects stream bytes and hands out whole events. An event ends at a
// blank line: LF LF, or CR LF CR LF (and the mixed forms) as the event
// stream format allows. Consumed bytes are dropped, and scanning resumes
// where it stopped, so long answers cost linear time.
class SseSplitter {
 public:
  // Invalidates views handed out before.
  void append(std::string_view bytes);
  // The next whole event, blank line included.
  std::optional<std::string_view> next_event();
  // Bytes after the last whole event.
  std::string_view rest() const { return std::string_view(buffer_).substr(start_); }

 private:
  std::string buffer_;
  size_t start_ = 0;  // first byte of the pending event
  size_t scan_ = 0;   // where the search for a blank line resumes
};

}  // namespace lumra::mlx
