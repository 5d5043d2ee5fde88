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
#include <vector>

#include "common/result.h"
#include "platform/http_client.h"

namespace lumra::mlx {

using platform::HttpClient;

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
  std::string error_body;  // the body's first 64 KiB when the status is not 2xx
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
// `silence` (zero: none) bounds the wait for the first byte and every
// later stretch in which no byte arrives.
std::expected<StreamOutcome, StreamFailure> http_post_stream(
    const HttpClient& client, const std::string& url, const std::string& body,
    std::optional<std::chrono::milliseconds> timeout, const std::function<bool(std::string_view)>& on_piece,
    const std::atomic<bool>* stop = nullptr, std::chrono::milliseconds silence = std::chrono::milliseconds{0});

// The failure text of a server that stayed silent for longer than `silence`.
std::string silence_timeout_text(std::chrono::milliseconds silence);

// A GET whose body is handed over piece by piece, for everything fetched
// from outside: web pages, the model download, the update feed and package.
// Redirects are followed here one hop at a time, each hop checked before
// it is requested.
struct GetOptions {
  std::chrono::milliseconds timeout{0};          // whole transfer; zero means none
  std::chrono::milliseconds connect_timeout{0};  // per connection; zero means libcurl's
  std::chrono::milliseconds silence_timeout{0};  // longest stretch with no byte moving; zero means none
  int max_redirects = 0;                         // hops followed; one more is a failure
  bool refuse_https_to_http = true;              // a hop from https down to http fails
  bool http_only_to_loopback = false;            // plain http only to 127.0.0.1, ::1 or localhost
  std::vector<std::string> headers;              // "Name: value" lines
  bool decode_content = false;                   // ask for and undo gzip, deflate, br
  uint64_t max_body_bytes = 0;                   // decoded bytes; beyond them a failure; zero means none
  long buffer_size = 0;                          // libcurl's receive buffer; zero means its default
  const std::atomic<bool>* stop = nullptr;       // polled about every 50 ms, also while the server is silent
  // Connections only to public addresses, judged on each address as it is
  // about to be connected to (after name resolution, on every hop): one to
  // a local or private address (see mlx/local_address.h) fails with
  // local_address_refusal(), unless its address or its URL's host, each
  // written "host:port", is among `local_allowed`.
  bool public_addresses_only = false;
  std::vector<std::string> local_allowed;
};

// "Refused: {url} connects to a local or private network address ({address})"
std::string local_address_refusal(const std::string& url, const std::string& address);

// The final response's head, before its first body byte.
struct GetHead {
  long status = 0;
  std::optional<uint64_t> content_length;
  std::string content_type;
  std::string url;  // after redirects
};

struct GetOutcome {
  GetHead head;
  uint64_t body_bytes = 0;
  bool stopped = false;  // `on_piece` or the stop flag asked to stop
};

// Fails before the final head with `while_reading` false (the request could
// not be made, a hop was refused: "Redirect refused: ...", "Too many
// redirects"), after it with `while_reading` true (the body broke off, went
// silent for too long: "Timeout was reached", grew past the cap: "Response
// body too large"). `on_head` may return false to take no body.
std::expected<GetOutcome, StreamFailure> http_get_stream(const std::string& url, const GetOptions& options,
                                                         const std::function<bool(const GetHead&)>& on_head,
                                                         const std::function<bool(std::string_view)>& on_piece);

// "host:port" of a URL as the checks of `local_allowed` write it: the host
// lower-cased, an IPv6 one in brackets, the scheme's port when none is
// named. None when the URL does not parse.
std::optional<std::string> url_authority(const std::string& url);

// True for http and https addresses whose host is 127.0.0.1, [::1] or localhost.
bool is_loopback_url(const std::string& url);

}  // namespace lumra::mlx
