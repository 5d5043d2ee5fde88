/*
 * Lets callers that hold the state's HTTP client record use the chat functions, which take this
 * namespace's own HttpClient. Each overload converts the record with client_from and passes the
 * remaining arguments on unchanged. The converted type selects the overload from chat_client.h, so
 * the call does not come back to the wrapper itself.
 */
#pragma once
// The chat-completion client on the application state's shared HTTP
// clients (their settings record is the state's own).
#include "mlx/chat_client.h"
#include "state/records.h"

namespace lumra::mlx {

inline HttpClient client_from(const state::HttpClient& shared) {
  // The shared record may carry no connect timeout, while HttpClient takes a plain duration; an
  // absent value becomes zero milliseconds.
  return HttpClient{shared.timeout, shared.connect_timeout.value_or(std::chrono::milliseconds{0})};
}

inline Result<std::string> chat_completion(const state::HttpClient& client, const std::string& base_url,
                                           const ChatMessages& messages, float temperature, uint32_t max_tokens) {
  return chat_completion(client_from(client), base_url, messages, temperature, max_tokens);
}

inline Result<std::string> chat_completion_default(const state::HttpClient& client, const std::string& base_url,
                                                   const ChatMessages& messages, float temperature) {
  return chat_completion_default(client_from(client), base_url, messages, temperature);
}

inline Result<std::string> chat_stream_text(const state::HttpClient& client, const std::string& base_url,
                                            const ChatMessages& messages, float temperature, uint32_t max_tokens,
                                            const std::function<void(const std::string&)>& on_delta,
                                            const std::atomic<bool>& cancel_flag,
                                            const std::optional<size_t>& rollback_point) {
  // The cancel flag travels by reference, so a change made by another thread during the stream
  // reaches the callee.
  return chat_stream_text(client_from(client), base_url, messages, temperature, max_tokens, on_delta, cancel_flag,
                          rollback_point);
}

}  // namespace lumra::mlx
