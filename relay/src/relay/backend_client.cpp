/*
 * Sends one POST per call to the model server through libcurl and blocks until it ends. perform
 * sets up the handle, while on_write and on_progress run inside curl_easy_perform and record in a
 * shared Transfer what arrived and why they stopped. Afterwards perform turns those flags, the
 * HTTP status and curl's code into one result. A whole reply is collected in the Transfer; a
 * streamed one goes piece by piece to the caller's function.
 */
#include "relay/backend_client.h"

#include <curl/curl.h>

#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <memory>
#include <mutex>

#include "common/bounded_json.h"

namespace lumra::relay {
namespace {

// A reply body larger than this is a broken model server, not an answer.
constexpr std::size_t kMaxReplyBytes = 256u << 20;
// How much of an error reply is read for its message (a JSON error object
// cut short would not parse; the message itself is bounded further).
constexpr std::size_t kMaxErrorBodyBytes = 64u << 10;

// State of a single request, shared by perform and the two callbacks. Curl holds plain pointers to
// it, so it must stay in place until curl_easy_perform returns.
struct Transfer {
  CURL* curl = nullptr;
  const std::function<bool(std::string_view)>* on_bytes = nullptr;  // streaming only
  std::string body;           // whole reply, or the start of an error reply
  bool status_checked = false;
  bool status_ok = false;
  bool stopped_by_reader = false;
  bool too_large = false;
  // Starts with the Transfer, so the wait for the first byte counts as idle time too.
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
  curl_off_t last_down = 0, last_up = 0;
  double idle_limit_s = 0;
  bool idle_timed_out = false;
};

// Curl's global setup must come before the first handle; call_once makes requests starting
// together wait for it.
void ensure_curl_ready() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning anything but `length` makes curl abort with a write error, so each early return that
// fails a good reply or stops a stream first sets the flag perform looks at.
size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::size_t length = size * count;
  // The status is known once body bytes arrive, so one look at the first piece is enough.
  if (!transfer.status_checked) {
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    transfer.status_checked = true;
    transfer.status_ok = status >= 200 && status <= 299;
  }
  // Error replies are collected even when streaming, so on_bytes never sees an error body as if it
  // were part of the answer.
  if (!transfer.status_ok || transfer.on_bytes == nullptr) {
    std::size_t limit = transfer.status_ok ? kMaxReplyBytes : kMaxErrorBodyBytes;
    if (transfer.body.size() + length > limit) {
      if (transfer.status_ok) {
        transfer.too_large = true;
        return 0;
      }
      // Fills up to the limit exactly: with 65000 bytes held and 1000 arriving, 536 are kept.
      transfer.body.append(data, limit - transfer.body.size());
      return 0;  // enough of the error text; stop reading
    }
    transfer.body.append(data, length);
    return length;
  }
  if (!(*transfer.on_bytes)(std::string_view(data, length))) {
    transfer.stopped_by_reader = true;
    return 0;  // aborts the transfer: the relay stops reading
  }
  return length;
}

// Cuts the transfer when no byte moved either way for `idle_limit_s`.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto& transfer = *static_cast<Transfer*>(user);
  auto now = std::chrono::steady_clock::now();
  // Movement in either direction restarts the idle clock, so a slow upload is not mistaken for
  // silence.
  if (down != transfer.last_down || up != transfer.last_up) {
    transfer.last_down = down;
    transfer.last_up = up;
    transfer.last_activity = now;
    return 0;
  }
  if (std::chrono::duration<double>(now - transfer.last_activity).count() > transfer.idle_limit_s) {
    transfer.idle_timed_out = true;
    return 1;
  }
  return 0;
}

// The model server's error answer: its own message when its body is a
// JSON error object, else the body's text, else the status alone; never
// the whole body, which may echo the request.
std::unexpected<UpstreamError> status_failure(long status, const std::string& body) {
  UpstreamError error;
  error.client.code = static_cast<int>(status);
  auto parsed = common::parse_bounded_lossy(body);
  // Replaces the whole client error, code included, so the status set above lasts only if
  // upstream_error hands it back.
  if (auto own = parsed ? upstream_error(parsed.value, error.client.code) : std::nullopt) error.client = std::move(*own);
  if (error.client.message.empty()) error.client.message = bounded_error_message(body);
  if (error.client.message.empty()) error.client.message = fmt::format("model server answered status {}", status);
  error.text = fmt::format("model server answered status {}: {}", status, error.client.message);
  return std::unexpected(std::move(error));
}

Upstream<void> perform(const std::string& url, const std::string& body, double timeout_s, Transfer& transfer) {
  ensure_curl_ready();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return upstream_failure("cannot create an HTTP client for the model server");
  transfer.curl = curl.get();
  transfer.idle_limit_s = timeout_s;

  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
  // Curl keeps only the pointer to the list, so it is freed after the transfer, when this owner
  // goes out of scope.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers, curl_slist_free_all);

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // Curl does not copy the body, which must outlive the transfer; the explicit size below spares
  // it from looking for a terminating zero.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  // Keeps curl from using signals for time-outs, which would be unsound with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  // Rounded up because curl reads 0 as its own default: 0.0004 s becomes 1 ms, not 0.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(timeout_s * 1000)));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  // Without this, curl would not call on_progress and the idle limit would have no effect.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);

  CURLcode code = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);

  // Tested before curl's code, because cutting a long error body short also ends in a write error.
  // Status 0 means no response came.
  if (status != 0 && (status < 200 || status > 299)) return status_failure(status, transfer.body);
  // Curl reports a write error here as well, but stopping was the reader's wish, so it counts as
  // success.
  if (transfer.stopped_by_reader) return {};
  if (transfer.too_large) return upstream_failure("model server reply is too large");
  if (transfer.idle_timed_out)
    return upstream_failure(fmt::format("model server did not answer within {} s", timeout_s), 504);
  if (code == CURLE_OPERATION_TIMEDOUT)
    return upstream_failure(fmt::format("model server at {} could not be reached within {} s", url, timeout_s), 504);
  if (code != CURLE_OK)
    return upstream_failure(fmt::format("model server at {} failed: {}", url, curl_easy_strerror(code)));
  return {};
}

}  // namespace

std::unexpected<UpstreamError> upstream_failure(std::string text, int code) {
  UpstreamError error;
  error.client.code = code;
  // Copied here because the next line moves `text` away.
  error.client.message = text;
  error.text = std::move(text);
  return std::unexpected(std::move(error));
}

Upstream<std::string> post_json(const std::string& url, const std::string& body, double timeout_s) {
  Transfer transfer;
  if (auto ok = perform(url, body, timeout_s, transfer); !ok) return std::unexpected(std::move(ok.error()));
  return std::move(transfer.body);
}

Upstream<void> post_streaming(const std::string& url, const std::string& body, double timeout_s,
                      const std::function<bool(std::string_view)>& on_bytes) {
  Transfer transfer;
  // Only borrowed; perform blocks, so the caller's function outlives its use.
  transfer.on_bytes = &on_bytes;
  return perform(url, body, timeout_s, transfer);
}

}  // namespace lumra::relay
