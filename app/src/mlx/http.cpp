/*
 * Performs HTTP requests through the libcurl function table: a GET that yields only a status, a
 * JSON POST that collects the answer and a JSON POST that streams it. A request obtains the
 * library, builds a Transfer, sets its callbacks and runs it; the destructor then releases the
 * libcurl objects. The streaming call shares a StreamContext with its callbacks, which record the
 * status, the error body and the time of the last byte for the loop and the final result.
 */
#include "mlx/http.h"

#include <algorithm>
#include <map>

#include "mlx/curl_library.h"

namespace lumra::mlx {
namespace {

constexpr size_t kMaxErrorBodyBytes = 64 * 1024;

// One transfer with the settings every request shares.
struct Transfer {
  const CurlLibrary& curl;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  // libcurl keeps a pointer to this buffer and writes into it during the transfer, so it must stay
  // in place as long as the handle. Copying is disabled below for that reason and because the
  // handle and header list have one owner.
  char error[CURL_ERROR_SIZE] = {};

  Transfer(const CurlLibrary& lib, const HttpClient& client, const std::string& url,
           std::optional<std::chrono::milliseconds> timeout)
      : curl(lib) {
    easy = curl.easy_init();
    curl.easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its time-outs, which would not suit a process with
    // several threads.
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    const auto overall = timeout.value_or(client.timeout);
    // A zero here means no overall limit to libcurl, while a zero connect time-out below selects
    // its built-in default.
    curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(overall.count()));
    curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(client.connect_timeout.count()));
  }
  ~Transfer() {
    // A GET arrives here with a null list, which libcurl accepts.
    curl.slist_free_all(headers);
    curl.easy_cleanup(easy);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  void post_json(const std::string& body) {
    headers = curl.slist_append(headers, "Content-Type: application/json");
    // No "Expect: 100-continue" round trip before larger bodies.
    headers = curl.slist_append(headers, "Expect:");
    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl.easy_setopt(easy, CURLOPT_POST, 1L);
    // libcurl does not copy these bytes, so `body` must outlive the transfer. The explicit size
    // below lets the body contain null bytes.
    curl.easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }

  long status() const {
    // Stays zero when no response has arrived, which callers can tell from any real status.
    long code = 0;
    curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }

  std::string error_text(CURLcode code) const {
    std::string text = curl.easy_strerror(code);
    if (error[0] != '\0') text += std::string(": ") + error;
    return text;
  }
};

// The full count must be returned, because libcurl treats a smaller one as a write error and ends
// the transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Without a write function of its own, libcurl would print the body to standard output.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

const std::map<long, const char*>& reason_phrases() {
  static const std::map<long, const char*> phrases{
      {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {200, "OK"}, {201, "Created"},
      {202, "Accepted"}, {203, "Non Authoritative Information"}, {204, "No Content"}, {205, "Reset Content"},
      {206, "Partial Content"}, {207, "Multi-Status"}, {208, "Already Reported"}, {226, "IM Used"},
      {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
      {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
      {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
      {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
      {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"},
      {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"}, {418, "I'm a teapot"}, {421, "Misdirected Request"},
      {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"}, {426, "Upgrade Required"},
      {428, "Precondition Required"}, {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"}, {500, "Internal Server Error"}, {501, "Not Implemented"},
      {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"}, {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"},
      {508, "Loop Detected"}, {510, "Not Extended"}, {511, "Network Authentication Required"},
  };
  return phrases;
}

struct StreamContext {
  Transfer* transfer;
  const std::function<bool(std::string_view)>* on_piece;
  const std::atomic<bool>* stop;
  StreamOutcome outcome;
  bool status_known = false;
  // Starting the clock at construction makes the wait for the first byte count as silence too.
  std::chrono::steady_clock::time_point last_byte = std::chrono::steady_clock::now();
};

// Header lines are not kept, but they count as a sign of life and restart the silence clock.
size_t stream_header(char*, size_t size, size_t count, void* user) {
  static_cast<StreamContext*>(user)->last_byte = std::chrono::steady_clock::now();
  return size * count;
}

size_t stream_piece(char* data, size_t size, size_t count, void* user) {
  auto& ctx = *static_cast<StreamContext*>(user);
  const size_t n = size * count;
  ctx.last_byte = std::chrono::steady_clock::now();
  // The response head is complete by the first body piece, so the status can be read once here and
  // decides where the pieces go.
  if (!ctx.status_known) {
    ctx.outcome.status = ctx.transfer->status();
    ctx.status_known = true;
  }
  if (ctx.outcome.status < 200 || ctx.outcome.status > 299) {
    // Only the start of an error answer is read into its text.
    const size_t room = kMaxErrorBodyBytes - std::min(kMaxErrorBodyBytes, ctx.outcome.error_body.size());
    // With 60 KiB held and a 16 KiB piece, room is 4 KiB and only that much is appended. The whole
    // piece is still reported as taken, so the transfer goes on and the rest is dropped.
    ctx.outcome.error_body.append(data, std::min(n, room));
    return n;
  }
  // The flag is tested first, so a piece that arrives after it is seen set is not handed to
  // `on_piece`.
  if ((ctx.stop && ctx.stop->load(std::memory_order_relaxed)) || !(*ctx.on_piece)(std::string_view(data, n))) {
    ctx.outcome.stopped = true;
    return 0;  // makes libcurl end the transfer
  }
  return n;
}

}  // namespace

std::string silence_timeout_text(std::chrono::milliseconds silence) {
  return "Timeout was reached: no data received for " + std::to_string(silence.count()) + " milliseconds";
}

std::string status_text(long status) {
  const auto& phrases = reason_phrases();
  auto it = phrases.find(status);
  return std::to_string(status) + " " + (it == phrases.end() ? "<unknown status code>" : it->second);
}

Result<long> http_get_status(const HttpClient& client, const std::string& url) {
  auto lib = curl_library();
  if (!lib) return fail(lib.error());
  const CurlLibrary& curl = **lib;
  Transfer t(curl, client, url, std::nullopt);
  curl.easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, discard);
  CURLcode rc = curl.easy_perform(t.easy);
  // An HTTP error status is not a transport failure: a 503 leaves rc at CURLE_OK and is returned
  // as a normal result.
  if (rc != CURLE_OK) return fail(t.error_text(rc));
  return t.status();
}

Result<HttpResponse> http_post_json(const HttpClient& client, const std::string& url, const std::string& body,
                                    std::optional<std::chrono::milliseconds> timeout) {
  auto lib = curl_library();
  if (!lib) return fail(lib.error());
  const CurlLibrary& curl = **lib;
  Transfer t(curl, client, url, timeout);
  t.post_json(body);
  HttpResponse response;
  curl.easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, collect);
  curl.easy_setopt(t.easy, CURLOPT_WRITEDATA, &response.body);
  CURLcode rc = curl.easy_perform(t.easy);
  // A transfer that breaks off returns only the error; the part of the body already collected is
  // discarded.
  if (rc != CURLE_OK) return fail(t.error_text(rc));
  response.status = t.status();
  return response;
}

std::expected<StreamOutcome, StreamFailure> http_post_stream(
    const HttpClient& client, const std::string& url, const std::string& body,
    std::optional<std::chrono::milliseconds> timeout, const std::function<bool(std::string_view)>& on_piece,
    const std::atomic<bool>* stop, std::chrono::milliseconds silence) {
  auto lib = curl_library();
  if (!lib) return std::unexpected(StreamFailure{false, lib.error()});
  const CurlLibrary& curl = **lib;
  Transfer t(curl, client, url, timeout);
  t.post_json(body);
  // The callbacks hold a pointer to this local, so the transfer has to be driven to its end or
  // detached before the function returns.
  StreamContext ctx{&t, &on_piece, stop, {}, false};
  curl.easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, stream_piece);
  curl.easy_setopt(t.easy, CURLOPT_WRITEDATA, &ctx);
  curl.easy_setopt(t.easy, CURLOPT_HEADERFUNCTION, stream_header);
  curl.easy_setopt(t.easy, CURLOPT_HEADERDATA, &ctx);

  // Driven through a multi handle so a silent server does not keep a set
  // stop flag waiting for the next piece.
  CURLM* multi = curl.multi_init();
  curl.multi_add_handle(multi, t.easy);
  int running = 1;
  bool silent_too_long = false;
  while (running > 0) {
    if (curl.multi_perform(multi, &running) != CURLM_OK) break;
    // Tested right after each round, so a set flag yields a stopped outcome even when the transfer
    // finished in that same round.
    if (stop && stop->load(std::memory_order_relaxed)) {
      ctx.outcome.stopped = true;
      break;
    }
    // Only a transfer still running can be silent; one that finished in this round keeps its own
    // result.
    if (running > 0 && silence.count() > 0 && std::chrono::steady_clock::now() - ctx.last_byte > silence) {
      silent_too_long = true;
      break;
    }
    // Returns early on socket activity and otherwise after at most 50 ms, which bounds how late
    // the stop flag and the silence limit are noticed.
    if (running > 0) curl.multi_poll(multi, nullptr, 0, 50, nullptr);
  }
  CURLcode rc = CURLE_OK;
  int left = 0;
  // The result has to be copied out before the handle is removed, since libcurl's messages do not
  // survive the removal.
  while (CURLMsg* msg = curl.multi_info_read(multi, &left))
    if (msg->msg == CURLMSG_DONE) rc = msg->data.result;
  // The easy handle is detached before the multi handle goes away, and the Transfer's destructor
  // cleans it up afterwards.
  curl.multi_remove_handle(multi, t.easy);
  curl.multi_cleanup(multi);

  // Comes before the look at rc because a stop from `on_piece` makes libcurl report a write error,
  // which is no failure here.
  if (ctx.outcome.stopped) return ctx.outcome;
  // An answer without a body, such as a 204, never reached stream_piece, so its status is fetched
  // now.
  if (!ctx.status_known) ctx.outcome.status = t.status();
  if (silent_too_long) {
    // A status of 0 (no response yet) or 503 gives false, and 200 gives true.
    const bool reading = ctx.outcome.status >= 200 && ctx.outcome.status <= 299;
    return std::unexpected(StreamFailure{reading, silence_timeout_text(silence)});
  }
  if (rc != CURLE_OK) {
    const bool reading = ctx.outcome.status >= 200 && ctx.outcome.status <= 299;
    return std::unexpected(StreamFailure{reading, t.error_text(rc)});
  }
  // An answer outside 2xx also ends here, as an outcome with its error body, so callers must check
  // the status themselves.
  return ctx.outcome;
}

}  // namespace lumra::mlx
