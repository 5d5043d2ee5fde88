#pragma once
// The runtime's HTTP calls on libcurl: a client is a settings record (the
// time-outs), each request uses its own transfer. Error texts are libcurl's
// own, with its detail line when it gives one.
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "store/result.h"

namespace lumra::mlx {

struct HttpClient {
  // Whole exchange, connect to last body byte; zero means none.
  std::chrono::milliseconds timeout{0};
  std::chrono::milliseconds connect_timeout{0};
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// "503 Service Unavailable"; "<unknown status code>" after codes without a
// standard phrase.
std::string status_text(long status);

// GET; the body is not kept. The error is the transport failure's text.
Result<long> http_get_status(const HttpClient& client, const std::string& url);

// POST of a JSON body. `timeout` replaces the client's overall time-out.
Result<HttpResponse> http_post_json(const HttpClient& client, const std::string& url, const std::string& body,
                                    std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// Why a streamed POST ended without a transport error.
struct StreamOutcome {
  long status = 0;
  std::string error_body;  // the whole body when the status is not 2xx
  bool stopped = false;    // `on_piece` or the stop flag asked to stop
};

// A failure reading the body after a 2xx status, kept apart from failures
// to send (the chat client words them differently).
struct StreamFailure {
  bool while_reading = false;
  std::string text;
};

// POST whose 2xx body is handed over piece by piece as it arrives.
// `on_piece` returns false to stop; `stop` (when given) is also polled
// while the server is silent, so a set flag ends the call promptly.
std::expected<StreamOutcome, StreamFailure> http_post_stream(
    const HttpClient& client, const std::string& url, const std::string& body,
    std::optional<std::chrono::milliseconds> timeout, const std::function<bool(std::string_view)>& on_piece,
    const std::atomic<bool>* stop = nullptr);

}  // namespace lumra::mlx
