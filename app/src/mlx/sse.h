#pragma once
// Readers of the model server's server-sent events and the splitter that
// cuts a byte stream into events.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mlx/server_error.h"

namespace lumra::mlx {

// The first non-empty "/choices/0/delta/content" of the event's data lines;
// a "[DONE]" payload ends the scan with none.
std::optional<std::string> parse_sse_delta(std::string_view event);

// The first string at "/choices/0/finish_reason" (empty included); empty
// and "[DONE]" payloads are skipped.
std::optional<std::string> sse_finish_reason(std::string_view event);

// What the server says about its own decoding, in the last event of an
// answer: llama.cpp's "timings" (tokens predicted and the time they took)
// or an OpenAI-style "usage" (completion tokens).
struct ServerCounts {
  std::optional<uint64_t> predicted_tokens;
  std::optional<double> predicted_ms;
  std::optional<uint64_t> completion_tokens;
};

// Both readings of one event from a single pass, each with its own rule
// (the same results as the two functions above; each JSON line is parsed
// once), the first error the event reports (in a "data:" line, or an
// "error:" line as older llama.cpp servers write one) and the server's
// counts when it sends them.
struct SseReading {
  std::optional<std::string> delta;
  std::optional<std::string> finish_reason;
  std::optional<ServerError> error;
  ServerCounts counts;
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
