#pragma once
// The one client of the OpenAI-style "/v1/chat/completions" endpoint served
// by the model server and the relay: one-shot and streamed completions with
// the fixed sampling fields, and the warm-up request.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "mlx/http.h"
#include "mlx/sse.h"
#include "common/result.h"

namespace lumra::mlx {

using ChatMessages = std::vector<nlohmann::json>;

// The bound of one chat request, in place of the client's own overall
// time-out. A one-shot call must be over within it. A streamed call may run
// as long as the answer keeps coming (a long answer at a few tokens a second
// takes many minutes); only the wait for the answer and each pause in it
// are bounded.
inline constexpr std::chrono::seconds kChatRequestTimeout{180};

// Compact JSON, keys in ascending order; `stream` is present only for the
// streamed form. The temperature goes out as its exact double widening.
std::string chat_request_body(const ChatMessages& messages, float temperature, uint32_t max_tokens, bool stream);

// The reply text at "/choices/0/message/content". An answer outside 2xx
// fails with "Inference error ({status}): {the server's message}".
Result<std::string> chat_completion(const HttpClient& client, const std::string& base_url,
                                    const ChatMessages& messages, float temperature, uint32_t max_tokens,
                                    std::chrono::milliseconds bound = kChatRequestTimeout);

// chat_completion with 2048 output tokens.
Result<std::string> chat_completion_default(const HttpClient& client, const std::string& base_url,
                                            const ChatMessages& messages, float temperature);

// Turns a streamed body into fragments: each whole event's delta is added
// to the text and handed to `on_delta`. Stops (without error) once the
// cancel flag is set or the rollback point is filled.
class SseTextStream {
 public:
  SseTextStream(std::function<void(const std::string&)> on_delta, const std::atomic<bool>* cancel_flag,
                const std::optional<size_t>* rollback_point);
  // False once streaming is to stop; later pieces are not looked at.
  bool feed(std::string_view piece);
  // The server closed the stream: the left-over is parsed once.
  void finish();
  const std::string& text() const { return text_; }
  bool stopped() const { return stopped_; }
  // The failure the server reported inside the stream; reading stops there.
  const std::optional<ServerError>& error() const { return error_; }
  // The server's own counts, from the last event that carried them.
  const ServerCounts& counts() const { return counts_; }

 private:
  bool stop_requested() const;
  void note_counts(const ServerCounts& counts);

  std::function<void(const std::string&)> on_delta_;
  const std::atomic<bool>* cancel_flag_;
  const std::optional<size_t>* rollback_point_;
  SseSplitter splitter_;
  std::string text_;
  std::optional<ServerError> error_;
  ServerCounts counts_;
  bool stopped_ = false;
};

// One streamed completion; returns every fragment handed to `on_delta`,
// concatenated. `on_delta` may fill `rollback_point` to stop the stream.
// A failure the server reports, before the stream or inside it, reads as
// stream_error_text says (its message, never its whole body). `counts`,
// when given, gets the server's own counts of the answer.
Result<std::string> chat_stream_text(const HttpClient& client, const std::string& base_url,
                                     const ChatMessages& messages, float temperature, uint32_t max_tokens,
                                     const std::function<void(const std::string&)>& on_delta,
                                     const std::atomic<bool>& cancel_flag,
                                     const std::optional<size_t>& rollback_point,
                                     std::chrono::milliseconds silence_bound = kChatRequestTimeout,
                                     ServerCounts* counts = nullptr);

// The one-token warm-up sent to a freshly started model server.
inline constexpr const char* kWarmupUrl = "http://127.0.0.1:8090/v1/chat/completions";
std::string warmup_body();

// Sends the warm-up with the client's own time-out. Its answer is of no
// interest to callers beyond "it returned".
void send_warmup(const HttpClient& client, const std::string& url = kWarmupUrl);

}  // namespace lumra::mlx
