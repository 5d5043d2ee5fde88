/*
 * Fetches a URL with libcurl and streams the answer to the caller, following redirects itself so
 * that each target is judged before it is requested. http_get_stream loops over the chain:
 * check_hop tests the URL, then a fresh Hop holds the state of one request while libcurl calls
 * back into it for headers, body bytes and new sockets. Nothing reaches the caller until
 * begin_body has told a final answer from a redirect. Callbacks that end a transfer leave a flag
 * on the Hop, and the code after the transfer reads those flags before libcurl's own result.
 */
#include <algorithm>
#include <memory>

#include <sys/socket.h>

#include "common/text.h"
#include "mlx/curl_library.h"
#include "mlx/http.h"
#include "mlx/local_address.h"

namespace lumra::mlx {
namespace {

using Clock = std::chrono::steady_clock;

struct UrlParts {
  std::string scheme;
  std::string host;
  std::string port;  // the scheme's own when the URL names none
};

std::optional<UrlParts> url_parts(const CurlLibrary& curl, const std::string& url) {
  std::unique_ptr<CURLU, decltype(curl.url_cleanup)> handle(curl.url(), curl.url_cleanup);
  if (!handle || curl.url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  UrlParts parts;
  char* text = nullptr;
  if (curl.url_get(handle.get(), CURLUPART_SCHEME, &text, 0) == CURLUE_OK && text) parts.scheme = text::ascii_lower(text);
  curl.free(text);
  // Cleared after each free, or a url_get that fails without touching the pointer would have the
  // old string freed twice.
  text = nullptr;
  if (curl.url_get(handle.get(), CURLUPART_HOST, &text, 0) == CURLUE_OK && text) parts.host = text::ascii_lower(text);
  curl.free(text);
  text = nullptr;
  if (curl.url_get(handle.get(), CURLUPART_PORT, &text, CURLU_DEFAULT_PORT) == CURLUE_OK && text) parts.port = text;
  curl.free(text);
  return parts;
}

std::string authority_of(const UrlParts& parts) { return parts.host + ":" + parts.port; }

bool loopback_host(const std::string& host) {
  return host == "127.0.0.1" || host == "[::1]" || host == "::1" || host == "localhost";
}

// The rules every hop must pass before it is requested.
Status check_hop(const CurlLibrary& curl, const std::optional<std::string>& from, const std::string& to,
                 const GetOptions& options) {
  auto parts = url_parts(curl, to);
  if (!parts) return fail("URL using bad/illegal format or missing URL: " + to);
  if (parts->scheme != "http" && parts->scheme != "https")
    return fail((from ? "Redirect refused: " : "Unsupported protocol: ") + to);
  // `from` is empty for the first request, so starting on plain http is no downgrade; only a step
  // from https to http is refused here.
  if (from && options.refuse_https_to_http && parts->scheme == "http") {
    auto previous = url_parts(curl, *from);
    if (previous && previous->scheme == "https") return fail("Redirect refused: " + to);
  }
  if (options.http_only_to_loopback && parts->scheme == "http" && !loopback_host(parts->host))
    return fail((from ? "Redirect refused: " : "Plain http is only allowed to this computer: ") + to);
  return {};
}

// One request of the chain: a single response, never followed by libcurl.
struct Hop {
  const CurlLibrary& curl;
  const GetOptions& options;
  const std::function<bool(const GetHead&)>& on_head;
  const std::function<bool(std::string_view)>& on_piece;
  std::string url;
  CURL* easy = nullptr;
  GetOutcome outcome;
  bool head_sent = false;
  bool is_redirect = false;
  // These two record why a callback cut the transfer short, since libcurl reports nothing more
  // than a write error for it.
  bool stopped = false;
  bool too_large = false;
  std::string url_authority{};          // "host:port" of `url`
  std::optional<std::string> refused{};  // the local address a connection was refused to
  // Starts at construction, so name lookup and connecting count as silence too.
  Clock::time_point last_byte = Clock::now();
  char error[CURL_ERROR_SIZE] = {};

  bool allowed_local(const std::string& authority) const {
    return std::find(options.local_allowed.begin(), options.local_allowed.end(), authority) !=
           options.local_allowed.end();
  }

  // Every connection of the transfer is made here, after its name was
  // resolved, so the address judged is the one connected to.
  static curl_socket_t open_socket(void* user, curlsocktype, curl_sockaddr* address) {
    auto& hop = *static_cast<Hop*>(user);
    if (is_local_address(&address->addr, address->addrlen)) {
      const std::string where = socket_address_text(&address->addr, address->addrlen);
      if (!hop.allowed_local(text::ascii_lower(where)) && !hop.allowed_local(hop.url_authority)) {
        hop.refused = where;
        // Fails this one address; libcurl may still try the next one of the same name, so
        // `refused` matters only when the whole transfer fails.
        return CURL_SOCKET_BAD;
      }
    }
    // Not inherited by the helper programs the application starts.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  }

  // Called at the first body byte, or after the transfer for an empty body.
  // Answers false when no body is wanted.
  bool begin_body() {
    if (head_sent || is_redirect) return !is_redirect;
    long status = 0;
    curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl.easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    // With max_redirects at 0 a 302 is delivered as the final answer. So is a 3xx without a
    // target, such as 304, for which libcurl gives no redirect URL.
    if (options.max_redirects > 0 && status >= 300 && status <= 399 && location && *location) {
      is_redirect = true;
      return false;
    }
    head_sent = true;
    outcome.head.status = status;
    outcome.head.url = url;
    curl_off_t length = -1;
    curl.easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) outcome.head.content_length = static_cast<uint64_t>(length);
    char* type = nullptr;
    curl.easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
    if (type) outcome.head.content_type = type;
    if (!on_head(outcome.head)) {
      stopped = true;
      return false;
    }
    return true;
  }

  static size_t on_header(char*, size_t size, size_t count, void* user) {
    static_cast<Hop*>(user)->last_byte = Clock::now();
    return size * count;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& hop = *static_cast<Hop*>(user);
    const size_t n = size * count;
    hop.last_byte = Clock::now();
    // Taking fewer bytes than offered makes libcurl abort. A redirect's body is accepted and
    // dropped instead, so that request can end normally.
    if (!hop.begin_body()) return hop.is_redirect ? n : 0;
    // Tested before counting, so no part of the chunk that crosses the limit is passed on: with a
    // limit of 1000 and 900 received, 100 more fit and 200 fail. A limit of 0 means none.
    if (hop.options.max_body_bytes > 0 && hop.outcome.body_bytes + n > hop.options.max_body_bytes) {
      hop.too_large = true;
      return 0;
    }
    hop.outcome.body_bytes += n;
    if (!hop.on_piece(std::string_view(data, n))) {
      hop.stopped = true;
      return 0;
    }
    return n;
  }
};

}  // namespace

std::string local_address_refusal(const std::string& url, const std::string& address) {
  return "Refused: " + url + " connects to a local or private network address (" + address + ")";
}

std::optional<std::string> url_authority(const std::string& url) {
  auto lib = curl_library();
  if (!lib) return std::nullopt;
  auto parts = url_parts(**lib, url);
  if (!parts) return std::nullopt;
  return authority_of(*parts);
}

bool is_loopback_url(const std::string& url) {
  auto lib = curl_library();
  if (!lib) return false;
  auto parts = url_parts(**lib, url);
  return parts && (parts->scheme == "http" || parts->scheme == "https") && loopback_host(parts->host);
}

// Ends in one of three ways: a finished outcome, an outcome with `stopped` set when a callback or
// the stop flag ended it, or a StreamFailure whose first field tells whether on_head had already
// been called.
std::expected<GetOutcome, StreamFailure> http_get_stream(const std::string& url, const GetOptions& options,
                                                         const std::function<bool(const GetHead&)>& on_head,
                                                         const std::function<bool(std::string_view)>& on_piece) {
  auto lib = curl_library();
  if (!lib) return std::unexpected(StreamFailure{false, lib.error()});
  const CurlLibrary& curl = **lib;
  const Clock::time_point started = Clock::now();
  std::optional<std::string> previous;
  std::string current = url;
  // `hops` counts the redirects already followed: with max_redirects at 1 the second request runs
  // with hops at 1, and a redirect from that one is a failure.
  for (int hops = 0;; ++hops) {
    if (auto allowed = check_hop(curl, previous, current, options); !allowed)
      return std::unexpected(StreamFailure{false, allowed.error()});

    // New for each request, so byte count, flags and silence clock start over. Declared before the
    // handles, which point to it and are destroyed first.
    Hop hop{curl, options, on_head, on_piece, current, nullptr, {}};
    std::unique_ptr<CURL, decltype(curl.easy_cleanup)> easy(curl.easy_init(), curl.easy_cleanup);
    hop.easy = easy.get();
    curl_slist* headers = nullptr;
    for (const std::string& line : options.headers) headers = curl.slist_append(headers, line.c_str());
    std::unique_ptr<curl_slist, decltype(curl.slist_free_all)> header_list(headers, curl.slist_free_all);

    curl.easy_setopt(hop.easy, CURLOPT_URL, current.c_str());
    curl.easy_setopt(hop.easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(hop.easy, CURLOPT_ERRORBUFFER, hop.error);
    curl.easy_setopt(hop.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl would go on to the next URL without passing check_hop.
    curl.easy_setopt(hop.easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(hop.easy, CURLOPT_HTTPGET, 1L);
    if (headers) curl.easy_setopt(hop.easy, CURLOPT_HTTPHEADER, headers);
    if (options.decode_content) curl.easy_setopt(hop.easy, CURLOPT_ACCEPT_ENCODING, "");
    if (options.buffer_size > 0) curl.easy_setopt(hop.easy, CURLOPT_BUFFERSIZE, options.buffer_size);
    if (options.connect_timeout.count() > 0)
      curl.easy_setopt(hop.easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    if (options.timeout.count() > 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
      // The timeout covers the whole chain: with 30000 ms allowed and 12000 spent, this request
      // gets 18000. The floor is 1 because 0 would tell libcurl to set no limit.
      const long left = std::max<long>(1, static_cast<long>((options.timeout - spent).count()));
      curl.easy_setopt(hop.easy, CURLOPT_TIMEOUT_MS, left);
    }
    curl.easy_setopt(hop.easy, CURLOPT_HEADERFUNCTION, Hop::on_header);
    curl.easy_setopt(hop.easy, CURLOPT_HEADERDATA, &hop);
    curl.easy_setopt(hop.easy, CURLOPT_WRITEFUNCTION, Hop::on_body);
    curl.easy_setopt(hop.easy, CURLOPT_WRITEDATA, &hop);
    if (options.public_addresses_only) {
      if (auto parts = url_parts(curl, current)) hop.url_authority = authority_of(*parts);
      curl.easy_setopt(hop.easy, CURLOPT_OPENSOCKETFUNCTION, Hop::open_socket);
      curl.easy_setopt(hop.easy, CURLOPT_OPENSOCKETDATA, &hop);
    }

    // Driven through a multi handle so the stop flag and the silence bound
    // are seen while the server sends nothing.
    std::unique_ptr<CURLM, decltype(curl.multi_cleanup)> multi(curl.multi_init(), curl.multi_cleanup);
    curl.multi_add_handle(multi.get(), hop.easy);
    bool silent_too_long = false;
    int running = 1;
    while (running > 0) {
      if (curl.multi_perform(multi.get(), &running) != CURLM_OK) break;
      if (running == 0) break;
      if (options.stop && options.stop->load(std::memory_order_relaxed)) {
        hop.stopped = true;
        break;
      }
      if (options.silence_timeout.count() > 0 && Clock::now() - hop.last_byte > options.silence_timeout) {
        silent_too_long = true;
        break;
      }
      // Returns early on socket activity and after 50 ms at the latest, which bounds how late a
      // stop or a silence is noticed.
      curl.multi_poll(multi.get(), nullptr, 0, 50, nullptr);
    }
    CURLcode rc = CURLE_OK;
    int left = 0;
    // Must come before multi_remove_handle, which discards the transfer's message.
    while (CURLMsg* message = curl.multi_info_read(multi.get(), &left))
      if (message->msg == CURLMSG_DONE) rc = message->data.result;
    curl.multi_remove_handle(multi.get(), hop.easy);

    // Tested before `rc`, since a stop from a callback also shows up there as a write error.
    if (hop.stopped) {
      hop.outcome.stopped = true;
      return hop.outcome;
    }
    if (hop.too_large) return std::unexpected(StreamFailure{true, "Response body too large"});
    if (silent_too_long) return std::unexpected(StreamFailure{hop.head_sent, silence_timeout_text(options.silence_timeout)});
    // An answer without a body, such as a 204, never reached on_body, so its head is delivered or
    // its redirect recognised here.
    if (rc == CURLE_OK && !hop.head_sent && !hop.is_redirect) hop.begin_body();
    if (hop.is_redirect) {
      if (hops >= options.max_redirects)
        return std::unexpected(StreamFailure{false, "Number of redirects hit maximum amount: Maximum (" +
                                                        std::to_string(options.max_redirects) +
                                                        ") redirects followed"});
      char* location = nullptr;
      curl.easy_getinfo(hop.easy, CURLINFO_REDIRECT_URL, &location);
      // `location` belongs to the easy handle, so it is copied before the iteration ends and frees
      // that. The top of the loop then judges the new URL against `previous`.
      previous = current;
      current = location ? location : "";
      continue;
    }
    // Needed a second time, because begin_body may just have called on_head for an empty body and
    // been told to stop.
    if (hop.stopped) {
      hop.outcome.stopped = true;
      return hop.outcome;
    }
    if (rc != CURLE_OK && hop.refused && !hop.head_sent)
      return std::unexpected(StreamFailure{false, local_address_refusal(current, *hop.refused)});
    if (rc != CURLE_OK) {
      std::string text = curl.easy_strerror(rc);
      if (hop.error[0] != '\0') text += std::string(": ") + hop.error;
      return std::unexpected(StreamFailure{hop.head_sent, text});
    }
    return hop.outcome;
  }
}

}  // namespace lumra::mlx
